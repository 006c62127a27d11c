// The real host's commands without a window: corvane-invoke runs one command and prints its reply.
import { execFile } from "node:child_process";
import path from "node:path";

import { readHostError } from "../host/host-error";
import { buildDir } from "./binaries";

export const invokeBinary = path.join(buildDir, "bin/corvane-invoke");

/** Runs a host command with these folders in its environment; rejects with the host's error, as
 * the bridge would (its code, text and detail). */
export function invokeHost(env: Record<string, string>, name: string, args: unknown): Promise<unknown> {
  return new Promise((resolve, reject) => {
    execFile(
      invokeBinary,
      [name, JSON.stringify(args)],
      { env: { ...process.env, ...env } },
      (failure, stdout, stderr) => {
        if (failure)
          reject(
            stdout.trim() ? readHostError(JSON.parse(stdout)) : new Error(stderr.trim() || failure.message),
          );
        else resolve(JSON.parse(stdout));
      },
    );
  });
}
