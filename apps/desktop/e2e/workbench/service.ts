// The local Vantorix service for end-to-end runs: started on a free port with a fresh data
// folder; its standard output carries the sign-in codes.
import { type ChildProcess, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../../..");

function serviceBinary(): string {
  if (process.env.VANTORIX_LOCAL) return process.env.VANTORIX_LOCAL;
  const builds = [process.env.CORVANE_BUILD_DIR ?? join(repoRoot, "build")].concat(
    readdirSync(repoRoot)
      .filter((d) => d.startsWith("build"))
      .map((d) => join(repoRoot, d)),
  );
  const found = builds.map((b) => join(b, "bin/vantorix-local")).find((p) => existsSync(p));
  if (!found) throw new Error("vantorix-local is not built (set VANTORIX_LOCAL)");
  return found;
}

export interface LocalService {
  origin: string;
  /** Its data folder; a service started again on it and on the same port carries on. */
  data: string;
  /** Waits for the sign-in code the service printed for this address. */
  codeFor(email: string, timeoutMs?: number): Promise<string>;
  stop(): void;
  /** Ends the service at once, as a crash would: open streams break off. */
  kill(): void;
}

export interface ServiceOptions {
  /** 0 picks a free port. */
  port?: number;
  data?: string;
  /** Appends every gateway request body to this file. */
  logRequests?: string;
}

export function startLocalService(options: ServiceOptions = {}): Promise<LocalService> {
  const data = options.data ?? mkdtempSync(join(tmpdir(), "corvane-e2e-svc-"));
  const args = ["--port", String(options.port ?? 0), "--data", data];
  if (options.logRequests) args.push("--log-requests", options.logRequests);
  const child: ChildProcess = spawn(serviceBinary(), args, {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let output = "";
  child.stdout!.on("data", (data: Buffer) => (output += data.toString()));
  const stop = () => void child.kill("SIGTERM");
  process.on("exit", stop);
  return new Promise((resolveService, reject) => {
    child.once("exit", (code) => reject(new Error("vantorix-local ended early (" + code + ")")));
    const poll = setInterval(() => {
      const newline = output.indexOf("\n");
      if (newline < 0) return;
      clearInterval(poll);
      resolveService({
        origin: output.slice(0, newline).trim(),
        data,
        stop,
        kill: () => void child.kill("SIGKILL"),
        async codeFor(email, timeoutMs = 10000) {
          const deadline = Date.now() + timeoutMs;
          const pattern = new RegExp(email.replace(/[.@+]/g, "\\$&") + "\\D*(\\d{4,8})", "g");
          for (;;) {
            const code = [...output.matchAll(pattern)].at(-1)?.[1];
            if (code) return code;
            if (Date.now() > deadline) throw new Error("no sign-in code for " + email + " in: " + output);
            await new Promise((r) => setTimeout(r, 100));
          }
        },
      });
    }, 50);
  });
}
