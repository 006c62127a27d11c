// Drives the real desktop app under WebKitWebDriver. Each launch gets its own driver, a fresh
// home with XDG folders, and (once per process) an X display and a private D-Bus session when
// the machine has none. Reuse: `const app = await launchApp({ env })`, `app.driver`,
// `await app.screenshot("name")`, `await app.quit()`.
import { type ChildProcess, spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { Capabilities, WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";

import { coreFolderFor, dropEmptyCoreFolder, unlimitedCores } from "./crashes";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../../..");

/** The app under test: $CORVANE_BIN, else <CORVANE_BUILD_DIR or build>/bin/corvane. */
export const appBinary =
  process.env.CORVANE_BIN ?? join(process.env.CORVANE_BUILD_DIR ?? join(repoRoot, "build"), "bin", "corvane");

/** Screenshots land here (kept after the run for a look). */
export const screenshotDir = process.env.CORVANE_E2E_SCREENSHOTS ?? join(tmpdir(), "corvane-e2e-screenshots");

/**
 * The desktop's look for every launch: CORVANE_E2E_THEME=dark runs a suite on a desktop that
 * prefers dark (stated by GTK's own settings file, as a desktop without a portal does), and its
 * screenshots get a "-dark" suffix.
 */
export const desktopTheme: "light" | "dark" = process.env.CORVANE_E2E_THEME === "dark" ? "dark" : "light";

/** The app's origin in the web view. */
export const APP_ORIGIN = "corvane://localhost";

export interface LaunchOptions {
  /** Extra environment for the app (e.g. CORVANE_SERVICE_ORIGIN). */
  env?: Record<string, string>;
  /** Reuse a home folder from an earlier launch (settings survive restarts). */
  home?: string;
  /** The desktop's look for this launch; CORVANE_E2E_THEME's by default. */
  theme?: "light" | "dark";
  /**
   * Leave the page's drawing to the app, as users get it. Otherwise the page's layers are
   * composited: on a machine without a GPU the app turns compositing off, and drawn that way the
   * driver's screenshot can wait for ever (seen right after a dialog opened or the window was
   * resized). Benchmarks that time frames draw as users do.
   */
  appDrawing?: boolean;
}

export interface AppSession {
  driver: WebDriver;
  /** The fake home folder the app runs with. */
  home: string;
  /** Process id of the app, found under its driver. */
  pid: number;
  /** The app's working folder, where it leaves its core if it crashes. */
  cores: string;
  /** The X display the app draws on (empty on Wayland). */
  display: string;
  screenshot(name: string): Promise<string>;
  /** Ends the session and the driver; the app goes with them. */
  quit(): Promise<void>;
}

const owned: ChildProcess[] = [];
let sharedEnv: Promise<Record<string, string>> | undefined;

function killOwned(): void {
  for (const child of owned) if (child.exitCode === null) child.kill("SIGTERM");
}
process.on("exit", killOwned);

// Helpers are started under setpriv so they end with this process even when it is killed
// (a test worker stopped by its runner never gets to its exit handlers).
function spawnOwned(command: string, args: string[], options: Parameters<typeof spawn>[2]): ChildProcess {
  const child = spawn("setpriv", ["--pdeathsig", "TERM", "--", command, ...args], options);
  owned.push(child);
  return child;
}

export function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolvePort(port));
    });
  });
}

// Starts a helper and resolves with the first line it prints on standard output.
function startWithFirstLine(command: string, args: string[]): Promise<string> {
  return new Promise((resolveLine, reject) => {
    const child = spawnOwned(command, args, { stdio: ["ignore", "pipe", "ignore"] });
    let text = "";
    child.once("error", reject);
    child.stdout!.on("data", (data: Buffer) => {
      text += data.toString();
      const newline = text.indexOf("\n");
      if (newline < 0) return;
      resolveLine(text.slice(0, newline).trim());
      // The helper lives on for the whole run but must not keep a finished script waiting.
      child.unref();
      (child.stdout as unknown as { unref(): void }).unref();
    });
    child.once("exit", (code) => reject(new Error(`${command} ended early (${code})`)));
  });
}

async function displayAndBus(): Promise<Record<string, string>> {
  const env: Record<string, string> = {};
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
    const display = await startWithFirstLine("Xvfb", [
      "-displayfd",
      "1",
      "-screen",
      "0",
      "1400x1000x24",
      "-nolisten",
      "tcp",
    ]);
    env.DISPLAY = ":" + display;
  }
  {
    // A bus of our own, so nothing leaks into (or from) the desktop session.
    env.DBUS_SESSION_BUS_ADDRESS = await startWithFirstLine("dbus-daemon", [
      "--session",
      "--nofork",
      "--print-address=1",
    ]);
    await startKeyring(env.DBUS_SESSION_BUS_ADDRESS);
  }
  return env;
}

// An unlocked keyring on that bus, as a signed-in desktop has one (the app keeps its vault key
// there), with its files in a throwaway folder rather than the user's own.
async function startKeyring(bus: string): Promise<void> {
  const home = mkdtempSync(join(tmpdir(), "corvane-e2e-keyring-"));
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_RUNTIME_DIR: runtime,
    DBUS_SESSION_BUS_ADDRESS: bus,
  };
  const daemon = spawnOwned("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
    env,
    stdio: ["pipe", "ignore", "ignore"],
  });
  daemon.stdin!.end("corvane-e2e");
  daemon.unref();
  await waitFor(() => {
    const owner = spawnSync(
      "dbus-send",
      [
        "--session",
        "--print-reply",
        "--dest=org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus.NameHasOwner",
        "string:org.freedesktop.secrets",
      ],
      { env, encoding: "utf8" },
    );
    return owner.stdout.includes("boolean true") ? true : undefined;
  }, "the keyring on the private bus");
}

async function waitFor<T>(
  probe: () => Promise<T | undefined> | T | undefined,
  what: string,
  ms = 20000,
): Promise<T> {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Processes whose parent is `pid`, with their executable paths. */
export function childrenOf(pid: number): { pid: number; exe: string }[] {
  const found: { pid: number; exe: string }[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (parent === pid) found.push({ pid: Number(entry), exe: readlinkSync(`/proc/${entry}/exe`) });
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

/** Every process below `pid` (children, their children, …): the web process runs inside a sandbox. */
export function descendantsOf(pid: number): { pid: number; exe: string }[] {
  const found = childrenOf(pid);
  for (let i = 0; i < found.length; i++) found.push(...childrenOf(found[i]!.pid));
  return found;
}

/** Whether a process is still running (a zombie counts as ended). */
export function processRunning(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

/**
 * The environment the app runs in: this process's, the shared display and bus, and a home of its
 * own (`home`, or a fresh one) with its XDG folders and the desktop's look.
 */
export async function appEnvironment(
  home: string = mkdtempSync(join(tmpdir(), "corvane-e2e-home-")),
  extra: Record<string, string> = {},
  theme: "light" | "dark" = desktopTheme,
): Promise<NodeJS.ProcessEnv & { HOME: string }> {
  sharedEnv ??= displayAndBus();
  const base = await sharedEnv;
  for (const folder of [".local/share", ".config/gtk-4.0", ".cache", "runtime"])
    mkdirSync(join(home, folder), { recursive: true });
  writeFileSync(
    join(home, ".config/gtk-4.0/settings.ini"),
    `[Settings]\ngtk-application-prefer-dark-theme=${theme === "dark" ? 1 : 0}\n`,
  );
  return {
    ...process.env,
    ...base,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_RUNTIME_DIR: join(home, "runtime"),
    GTK_A11Y: "none",
    NO_AT_BRIDGE: "1",
    ...extra,
  };
}

export async function launchApp(options: LaunchOptions = {}): Promise<AppSession> {
  const theme = options.theme ?? desktopTheme;
  const drawing: Record<string, string> =
    options.appDrawing || process.env.WEBKIT_DISABLE_COMPOSITING_MODE !== undefined
      ? {}
      : { WEBKIT_DISABLE_COMPOSITING_MODE: "0" };
  const env = await appEnvironment(options.home, { ...drawing, ...options.env }, theme);
  const home = env.HOME;
  const port = await freePort();
  // The driver starts the app with its own environment plus WEBKIT_INSPECTOR_SERVER, and in its
  // own working folder, where a crashed app leaves its core.
  const cores = coreFolderFor(appBinary);
  const [limit, ...limitArgs] = unlimitedCores;
  const webDriver = spawnOwned(limit!, [...limitArgs, "WebKitWebDriver", `--port=${port}`], {
    env,
    stdio: "ignore",
    cwd: cores,
  });
  const url = `http://127.0.0.1:${port}`;
  await waitFor(
    async () => ((await fetch(url + "/status").catch(() => undefined))?.ok ? true : undefined),
    "WebKitWebDriver",
  );

  const capabilities = new Capabilities({
    "webkitgtk:browserOptions": { binary: appBinary, args: [] },
  });
  const driver = await WebDriver.createSession(new Executor(new HttpClient(url)), capabilities);
  const pid = await waitFor(
    () => childrenOf(webDriver.pid!).find((c) => c.exe === appBinary || c.exe.endsWith("/corvane"))?.pid,
    "the app process",
  );

  return {
    driver,
    home,
    pid,
    cores,
    display: env.DISPLAY ?? "",
    async screenshot(name) {
      mkdirSync(screenshotDir, { recursive: true });
      const suffix = theme === "dark" ? "-dark" : "";
      const file = join(screenshotDir, name.replace(/[^\w.-]+/g, "-") + suffix + ".png");
      writeFileSync(file, await driver.takeScreenshot(), "base64");
      return file;
    },
    async quit() {
      await driver.quit().catch(() => {});
      webDriver.kill("SIGTERM");
      await waitFor(() => (processRunning(pid) ? undefined : true), "the app to end", 10000).catch(() => {
        process.kill(pid, "SIGKILL");
      });
      dropEmptyCoreFolder(cores);
    },
  };
}

/** The screen at the wide width (1180 px) and at the narrowest the window gets (900 px). */
export async function screenshotBothWidths(app: AppSession, name: string): Promise<void> {
  const window = app.driver.manage().window();
  const { height } = await window.getRect();
  for (const width of [1180, 900]) {
    await window.setRect({ width, height });
    await app.screenshot(`${name}-${width}`);
  }
  await window.setRect({ width: 1180, height });
}

/** Screenshots at both widths in the light and the dark look, and back to light. */
export async function screenshotThemes(app: AppSession, name: string): Promise<void> {
  for (const theme of ["light", "dark"]) {
    await app.driver.executeScript("document.documentElement.dataset.theme = arguments[0]", theme);
    await screenshotBothWidths(app, `${name}-${theme}`);
  }
  await app.driver.executeScript("document.documentElement.dataset.theme = 'light'");
}

/** The look the page shows (its root's data-theme). */
export function pageTheme(driver: WebDriver): Promise<string | undefined> {
  return driver.executeScript("return document.documentElement.dataset.theme");
}

/** Waits until the page has drawn into #root and returns the page's title. */
export async function waitForPage(driver: WebDriver): Promise<string> {
  await driver.wait(
    async () =>
      (await driver.executeScript<boolean>(
        "return document.readyState === 'complete' && !!document.getElementById('root')?.childElementCount",
      )) === true,
    20000,
    "the page to render",
  );
  return driver.getTitle();
}

/**
 * Calls the host bridge from the page the way src/host/invoke.ts does, and resolves with
 * { ok, value }.
 */
export async function callBridge(
  driver: WebDriver,
  name: string,
  args: Record<string, unknown> = {},
): Promise<{ ok: boolean; value: unknown }> {
  return driver.executeAsyncScript(
    `const [name, args, done] = arguments;
     const id = 1e9 + Math.floor(Math.random() * 1e6);
     const onReply = (event) => {
       const reply = JSON.parse(event.detail);
       if (reply.id !== id) return;
       document.removeEventListener("corvane:reply", onReply);
       done({ ok: reply.ok, value: reply.value });
     };
     document.addEventListener("corvane:reply", onReply);
     document.dispatchEvent(new CustomEvent("corvane:call", { detail: JSON.stringify({ id, name, args }) }));`,
    name,
    args,
  );
}

/**
 * The page's local storage. Under WebKitWebDriver the web view keeps it in memory only, so a
 * test that restarts the app carries it over with this and restoreLocalStorage.
 */
export function localStorageOf(driver: WebDriver): Promise<Record<string, string>> {
  return driver.executeScript("return { ...localStorage }");
}

/** Puts back what localStorageOf read and reloads the page, as a restarted app would start. */
export async function restoreLocalStorage(driver: WebDriver, items: Record<string, string>): Promise<void> {
  await driver.executeScript(
    "for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);",
    items,
  );
  await driver.navigate().refresh();
  await waitForPage(driver);
}
