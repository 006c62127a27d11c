// The local Vantorix service as a real child process: origin on the first output line, e-mail
// codes on later lines.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";

import { serviceBinary } from "./binaries";

export interface LocalService {
  origin: string;
  /** Waits for the code the service "mailed" to this address. */
  codeFor(email: string, timeoutMs?: number): Promise<string>;
  stop(): Promise<void>;
}

export async function startLocalService(extraArgs: string[] = []): Promise<LocalService> {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), "corvane-vx-"));
  const child: ChildProcess = spawn(serviceBinary, ["--port", "0", "--data", dataDir, ...extraArgs], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr?.on("data", (chunk: Buffer) => (stderr += chunk.toString()));
  const lines: string[] = [];
  const waiters = new Set<() => void>();
  createInterface({ input: child.stdout! }).on("line", (line) => {
    lines.push(line);
    for (const wake of waiters) wake();
  });

  const waitForLine = (match: (line: string) => string | undefined, timeoutMs: number) =>
    new Promise<string>((resolve, reject) => {
      const check = () => {
        for (const line of lines) {
          const found = match(line);
          if (found !== undefined) {
            waiters.delete(check);
            clearTimeout(timer);
            resolve(found);
            return;
          }
        }
      };
      const timer = setTimeout(() => {
        waiters.delete(check);
        reject(new Error("vantorix-local did not print the expected line; stderr: " + stderr));
      }, timeoutMs);
      waiters.add(check);
      check();
    });

  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const origin = await waitForLine((line) => (line.startsWith("http") ? line.trim() : undefined), 15_000);
  return {
    origin,
    codeFor: (email, timeoutMs = 5_000) => {
      const prefix = "code for " + email + ": ";
      // The newest code counts: a second send replaces the first.
      return waitForLine(() => {
        const last = lines.filter((line) => line.startsWith(prefix)).pop();
        return last?.slice(prefix.length).trim();
      }, timeoutMs);
    },
    async stop() {
      if (child.exitCode === null) child.kill("SIGTERM");
      await exited;
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
