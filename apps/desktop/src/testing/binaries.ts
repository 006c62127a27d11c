// Where the integration tests find the real programs: the engine in the host's binaries folder,
// our own programs in the build folder (CORVANE_BUILD_DIR, default this checkout's build/).
import { existsSync } from "node:fs";
import path from "node:path";

const desktopRoot = path.resolve(import.meta.dirname, "../..");

export const buildDir = process.env.CORVANE_BUILD_DIR ?? path.resolve(desktopRoot, "../../build");
export const engineBinary = path.join(desktopRoot, "host/binaries/opencode-x86_64-unknown-linux-gnu");
export const serviceBinary = path.join(buildDir, "bin/vantorix-local");
export const hostBinary = path.join(buildDir, "bin/corvane");

/** Why a real-program test cannot run here, or undefined when everything it needs exists. */
export function missingBinaries(...binaries: string[]): string | undefined {
  const missing = binaries.filter((binary) => !existsSync(binary));
  if (missing.length === 0) return undefined;
  const reason =
    "skipped: missing " +
    missing.join(", ") +
    " (run scripts/fetch-opencode.sh / scripts/build, or set CORVANE_BUILD_DIR)";
  console.warn(reason);
  return reason;
}
