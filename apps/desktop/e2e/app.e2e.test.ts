// The desktop app end to end: the embedded page, the bridge, the host HTTP client and its scope,
// the page's own fetch and clipboard, the navigation policy and the window's lifecycle. (Local
// storage persistence is not covered: a view controlled by the driver keeps it in memory only.)
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer, type IncomingMessage, type Server } from "node:http";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import {
  APP_ORIGIN,
  type AppSession,
  callBridge,
  launchApp,
  processRunning,
  waitForPage,
} from "./support/harness";

// A loopback server the page reaches: a streamed body, a CORS echo and an "outside" page.
let server: Server;
let origin = "";
const seen: { path: string; origin?: string }[] = [];
let app: AppSession;

beforeAll(async () => {
  server = createServer((req: IncomingMessage, res) => {
    seen.push({ path: req.url ?? "", origin: req.headers.origin });
    if (req.url === "/stream") {
      res.writeHead(200, {
        "Content-Type": "text/event-stream",
        "Access-Control-Allow-Origin": req.headers.origin ?? "*",
      });
      res.write("data: one\n\n");
      setTimeout(() => res.end("data: two\n\n"), 200);
      return;
    }
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end("<title>outside</title>");
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  origin = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
  app = await launchApp({ env: { CORVANE_SERVICE_ORIGIN: "https://vantorix.example" } });
});

afterAll(async () => {
  await app?.quit();
  server?.close();
});

describe("desktop app", () => {
  it("serves the page at the root and at an unknown path, announcing the host", async () => {
    expect(await waitForPage(app.driver)).toBe("Corvane");
    expect(await app.driver.getCurrentUrl()).toBe(APP_ORIGIN + "/");
    const announced = await app.driver.executeScript<{ painting: string }>("return window.__CORVANE_HOST__");
    expect(announced).toEqual({
      serviceOrigin: "https://vantorix.example",
      os: "linux",
      painting: expect.stringMatching(/^(cpu|gpu)$/),
    });
    // Painted on the CPU, the surfaces' contact shadows are drawn sharp.
    const root = await app.driver.executeScript<{ painting?: string; contactBlur: string }>(
      `return { painting: document.documentElement.dataset.painting,
                contactBlur: getComputedStyle(document.documentElement).getPropertyValue("--contact-blur").trim() }`,
    );
    expect(root).toEqual({
      painting: announced.painting,
      contactBlur: announced.painting === "cpu" ? "0px" : "2px",
    });
    await app.screenshot("root");

    await app.driver.get(APP_ORIGIN + "/settings/unknown/path");
    expect(await waitForPage(app.driver)).toBe("Corvane");
    expect(await app.driver.executeScript("return document.documentElement.lang")).toBe("zh-CN");
  });

  it("answers an unknown command with the not-found code and text", async () => {
    expect(await callBridge(app.driver, "no_such_command")).toEqual({
      ok: false,
      value: { code: "COMMAND_NOT_FOUND", message: "Command no_such_command not found" },
    });
    expect(await callBridge(app.driver, "shell:fs_read_file", { path: "/etc/passwd" })).toEqual({
      ok: false,
      value: {
        code: "COMMAND_NOT_OFFERED",
        message: "Command shell:fs_read_file is not offered by the window shell",
      },
    });
  });

  it("reads a loopback server through the host HTTP client and refuses other hosts", async () => {
    const body = await app.driver.executeAsyncScript<string>(
      `const [url, done] = arguments;
       const call = (name, args) => new Promise((resolve, reject) => {
         const id = Math.random();
         const onReply = (event) => {
           const reply = JSON.parse(event.detail);
           if (reply.id !== id) return;
           document.removeEventListener("corvane:reply", onReply);
           reply.ok ? resolve(reply.value) : reject(reply.value);
         };
         document.addEventListener("corvane:reply", onReply);
         document.dispatchEvent(new CustomEvent("corvane:call", { detail: JSON.stringify({ id, name, args }) }));
       });
       (async () => {
         const rid = await call("shell:http_open", { method: "GET", url, headers: [], body: null });
         const head = await call("shell:http_send", { rid });
         let text = head.status + " ";
         for (;;) {
           const framed = Uint8Array.from(atob(await call("shell:http_read", { rid: head.rid })), (c) => c.charCodeAt(0));
           if (framed[framed.length - 1] === 1) break;
           text += new TextDecoder().decode(framed.subarray(0, framed.length - 1)) + "|";
         }
         done(text);
       })().catch((error) => done("error: " + error));`,
      origin + "/stream",
    );
    expect(body).toBe("200 data: one\n\n|data: two\n\n|");

    expect(
      await callBridge(app.driver, "shell:http_open", {
        method: "GET",
        url: "https://example.org/",
        headers: [],
        body: null,
      }),
    ).toEqual({
      ok: false,
      value: {
        code: "URL_NOT_ALLOWED",
        message: "url not allowed on the configured scope: https://example.org/",
      },
    });
  });

  it("lets the page's own fetch stream from loopback with its app origin", async () => {
    const text = await app.driver.executeAsyncScript<string>(
      `const [url, done] = arguments;
       fetch(url).then((r) => r.text()).then(done, (e) => done("error: " + e));`,
      origin + "/stream",
    );
    expect(text).toBe("data: one\n\ndata: two\n\n");
    expect(seen.filter((s) => s.path === "/stream").at(-1)?.origin).toBe(APP_ORIGIN);
  });

  it("writes to the clipboard", async () => {
    const result = await app.driver.executeAsyncScript<string>(
      `const done = arguments[0];
       navigator.clipboard.writeText("复制的文字").then(() => done("ok"), (e) => done(String(e)));`,
    );
    expect(result).toBe("ok");
  });

  it("runs no inline script, and a framed document cannot reach the bridge", async () => {
    const inline = await app.driver.executeAsyncScript<{ ran: boolean; violation: string }>(
      `const done = arguments[0];
       let violation = "";
       document.addEventListener("securitypolicyviolation", (e) => { violation = e.violatedDirective; });
       const script = document.createElement("script");
       script.textContent = "window.__inlineRan = true";
       document.head.append(script);
       setTimeout(() => done({ ran: window.__inlineRan === true, violation }), 100);`,
    );
    expect(inline).toEqual({ ran: false, violation: expect.stringMatching(/^script-src/) });

    // A same-origin frame whose script would call the bridge through its parent's document.
    const framed = await app.driver.executeAsyncScript<string>(
      `const done = arguments[0];
       const onReply = (event) => {
         if (JSON.parse(event.detail).id !== 7002) return;
         document.removeEventListener("corvane:reply", onReply);
         done("answered");
       };
       document.addEventListener("corvane:reply", onReply);
       const frame = document.createElement("iframe");
       frame.srcdoc = '<script>parent.document.dispatchEvent(new CustomEvent("corvane:call", ' +
         '{ detail: JSON.stringify({ id: 7002, name: "default_workspace", args: {} }) }))<' + '/script>';
       document.body.append(frame);
       setTimeout(() => { frame.remove(); done("no answer"); }, 1500);`,
    );
    expect(framed).toBe("no answer");

    // The bridge takes a call only on the top document, and only while it holds no frame: a
    // frame's script could otherwise send one on its parent's document.
    const refused = await app.driver.executeAsyncScript<string[]>(
      `const done = arguments[0];
       const outcomes = [];
       const attempt = (id, dispatch) => new Promise((resolve) => {
         const onReply = (event) => {
           if (JSON.parse(event.detail).id !== id) return;
           document.removeEventListener("corvane:reply", onReply);
           resolve("answered");
         };
         document.addEventListener("corvane:reply", onReply);
         dispatch(new CustomEvent("corvane:call", {
           bubbles: true,
           detail: JSON.stringify({ id, name: "default_workspace", args: {} }),
         }));
         setTimeout(() => resolve("no answer"), 1000);
       });
       (async () => {
         const frame = document.createElement("iframe");
         document.body.append(frame);
         outcomes.push(await attempt(7003, (e) => document.dispatchEvent(e)));
         frame.remove();
         outcomes.push(await attempt(7004, (e) => document.body.dispatchEvent(e)));
         outcomes.push(await attempt(7005, (e) => document.dispatchEvent(e)));
         done(outcomes);
       })();`,
    );
    expect(refused).toEqual(["no answer", "no answer", "answered"]);
  });

  it("names its window by the app id, so the desktop matches it to its desktop entry", () => {
    const env = readFileSync(`/proc/${app.pid}/environ`, "utf8").split("\0");
    const display = env.find((e) => e.startsWith("DISPLAY="))?.slice("DISPLAY=".length) ?? "";
    const tree = spawnSync("xwininfo", ["-root", "-tree", "-display", display], { encoding: "utf8" });
    expect(tree.stdout).toMatch(/"Corvane": \("com\.vantorix\.corvane" /);
  });

  it("refuses to navigate to another origin", async () => {
    await app.driver.executeScript(`location.href = arguments[0]`, origin + "/outside");
    await new Promise((r) => setTimeout(r, 1000));
    expect(await app.driver.getCurrentUrl()).toMatch(/^corvane:\/\/localhost\//);
    expect(await app.driver.getTitle()).toBe("Corvane");
    expect(seen.some((s) => s.path === "/outside")).toBe(false);
  });

  it("ends the process when the window closes", async () => {
    expect(processRunning(app.pid)).toBe(true);
    await app.driver.close();
    const deadline = Date.now() + 10000;
    while (processRunning(app.pid) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    expect(processRunning(app.pid)).toBe(false);
  });
});
