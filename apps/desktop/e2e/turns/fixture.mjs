// Everything an end-to-end turn run needs: the page built with the stand-in host's bridge, the
// local Vantorix service with a signed-in account, the real engine, and WebKitGTK under WebDriver.
import { execFileSync, spawn } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, mkdirSync, readdirSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { Builder } from "selenium-webdriver";

import { startStandInHost } from "./stand-in-host.mjs";

// Children die with the run even when it is cut short.
const children = new Set();
process.on("exit", () => {
  for (const child of children) child.kill("SIGKILL");
});
function track(child) {
  children.add(child);
  child.on("exit", () => children.delete(child));
  return child;
}

const DESKTOP = resolve(import.meta.dirname, "../..");
const REPO = resolve(DESKTOP, "../..");
export const ENGINE_BINARY = join(DESKTOP, "host/binaries/opencode-x86_64-unknown-linux-gnu");

function findServiceBinary() {
  if (process.env.VANTORIX_LOCAL) return process.env.VANTORIX_LOCAL;
  for (const dir of readdirSync(REPO).filter((d) => d.startsWith("build"))) {
    const candidate = join(REPO, dir, "bin/vantorix-local");
    if (existsSync(candidate)) return candidate;
  }
  throw new Error("vantorix-local not built (set VANTORIX_LOCAL)");
}

/** Builds the page into `out`, with the host's fetch and dialogs served by the stand-in's bridge. */
export function buildPage(out) {
  const scratch = mkdtempSync(join(tmpdir(), "corvane-page-"));
  for (const name of ["src", "index.html", "vite.config.ts", "package.json", "tsconfig.json"]) {
    cpSync(join(DESKTOP, name), join(scratch, name), { recursive: true });
  }
  symlinkSync(join(DESKTOP, "node_modules"), join(scratch, "node_modules"));
  mkdirSync(join(scratch, "src/host"), { recursive: true });
  writeFileSync(
    join(scratch, "src/host/fetch.ts"),
    "export const hostFetch: typeof fetch = (input, init) => window.fetch(input, init);\n",
  );
  writeFileSync(
    join(scratch, "src/host/dialogs.ts"),
    "export async function pickFolder(_t: string): Promise<string | null> { return null; }\n" +
      "export async function pickFile(_t: string): Promise<string | null> { return null; }\n",
  );
  execFileSync(join(DESKTOP, "node_modules/.bin/vite"), ["build", "--logLevel", "error"], {
    cwd: scratch,
    env: { ...process.env, CORVANE_WEB_OUT: out },
    stdio: "inherit",
  });
  return out;
}

async function startService(dataDir) {
  const binary = findServiceBinary();
  execFileSync(binary, ["user", "add", "e2e@example.com", "--data", dataDir], { input: "e2e-password\n" });
  const child = track(
    spawn(binary, ["--port", "0", "--data", dataDir], { stdio: ["ignore", "pipe", "ignore"] }),
  );
  const lines = createInterface({ input: child.stdout });
  const origin = await new Promise((resolve) => lines.once("line", resolve));
  const login = await fetch(origin + "/api/auth/login", {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Corvane-App": "1" },
    body: JSON.stringify({ email: "e2e@example.com", password: "e2e-password" }),
  }).then((r) => r.json());
  return { origin, session: login.session, stop: () => child.kill() };
}

async function startDriver() {
  const port = 4400 + Math.floor(Math.random() * 500);
  const driverProcess = track(spawn("WebKitWebDriver", ["--port=" + port], { stdio: "ignore" }));
  await new Promise((r) => setTimeout(r, 500));
  const capabilities = {
    browserName: "MiniBrowser",
    "webkitgtk:browserOptions": {
      binary: "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser",
      args: ["--automation", "--geometry=1280x860"],
    },
  };
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities(capabilities)
    .build();
  return { driver, stop: () => driverProcess.kill() };
}

/** Waits until the engine answers requests: its first one waits for the engine's own start-up work. */
export async function waitForEngine(host, timeoutMs = 150_000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const connection = host.connection();
    if (connection) {
      const auth = "Basic " + Buffer.from("opencode:" + connection.password).toString("base64");
      const ok = await fetch(connection.url + "/config", {
        headers: { Authorization: auth },
        signal: AbortSignal.timeout(5_000),
      })
        .then((r) => r.ok)
        .catch(() => false);
      if (ok) return;
    }
    await new Promise((r) => setTimeout(r, 300));
  }
  throw new Error("the engine did not answer");
}

/** Starts everything, signed in (the stored sign-in is in the vault), with `workspace` as the default workspace. */
export async function startApp({ signedIn = true } = {}) {
  const root = mkdtempSync(join(tmpdir(), "corvane-e2e-"));
  const workspace = join(root, "workspace");
  mkdirSync(workspace);
  const dist = join(root, "dist");
  buildPage(dist);
  const service = await startService(join(root, "service"));
  const vault = signedIn
    ? { session: service.session, "session.expires": String(Date.now() + 2_592_000_000) }
    : {};
  const host = await startStandInHost({
    dist,
    engineBinary: ENGINE_BINARY,
    serviceOrigin: service.origin,
    home: join(root, "home"),
    vault,
    defaultWorkspace: workspace,
  });
  const { driver, stop: stopDriver } = await startDriver();
  await driver.get(host.url);
  return {
    driver,
    host,
    workspace,
    root,
    async close() {
      await driver.quit().catch(() => {});
      stopDriver();
      await host.close();
      service.stop();
    },
  };
}
