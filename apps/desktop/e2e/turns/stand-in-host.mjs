// A stand-in for the window host while the front end runs in a plain WebKitGTK browser: it
// serves the built page at the development origin, announces the host to the page and answers
// the bridge's named commands. The engine, the local service, the shell and git are real.
import { spawn, spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { createServer } from "node:http";
import { mkdirSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { connect, createServer as createNetServer } from "node:net";
import { join, extname } from "node:path";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createNetServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

// A TCP connect, not an HTTP request: unknown paths of the engine are proxied to the network.
async function waitForPort(port, tries = 300) {
  for (let i = 0; i < tries; i++) {
    const open = await new Promise((resolve) => {
      const socket = connect(port, "127.0.0.1");
      socket.once("connect", () => {
        socket.destroy();
        resolve(true);
      });
      socket.once("error", () => resolve(false));
    });
    if (open) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("nothing listens on port " + port);
}

// The page-side half of the bridge: calls travel to the stand-in over HTTP.
const PAGE_BRIDGE = (serviceOrigin) => `<script>
window.__CORVANE_HOST__ = { serviceOrigin: ${JSON.stringify(serviceOrigin)}, os: "linux" };
document.addEventListener("corvane:call", async (event) => {
  const call = JSON.parse(event.detail);
  let reply;
  try {
    const response = await fetch("/__bridge", { method: "POST", body: JSON.stringify(call) });
    reply = await response.json();
  } catch (error) {
    reply = { ok: false, value: String(error) };
  }
  document.dispatchEvent(new CustomEvent("corvane:reply", { detail: JSON.stringify({ id: call.id, ...reply }) }));
});
</script>`;

const engines = new Set();
process.on("exit", () => {
  for (const child of engines) child.kill("SIGKILL");
});

export async function startStandInHost({
  dist,
  engineBinary,
  serviceOrigin,
  home,
  vault = {},
  defaultWorkspace,
}) {
  const port = 5173;
  const engineFolder = join(home, "engine");
  mkdirSync(engineFolder, { recursive: true });
  const secrets = new Map(Object.entries(vault));
  let engine = null;
  let connection = null;
  const calls = [];

  function stopEngine() {
    if (engine) {
      engine.kill("SIGKILL");
      engine = null;
    }
  }

  const commands = {
    async opencode_start({ apiKey, baseUrl, model, models }) {
      stopEngine();
      const variants = { high: { reasoningEffort: "high" }, low: { reasoningEffort: "low" } };
      const entries = {};
      for (const id of [...models, model]) if (id.trim()) entries[id] = { name: id, variants };
      const config = {
        $schema: "https://opencode.ai/config.json",
        model: "vantorix/" + model,
        permission: { bash: "ask", edit: "ask", external_directory: "ask", webfetch: "ask" },
        provider: {
          vantorix: {
            models: entries,
            name: "Vantorix",
            npm: "@ai-sdk/openai-compatible",
            options: { apiKey, baseURL: baseUrl },
          },
        },
      };
      writeFileSync(join(engineFolder, "opencode.json"), JSON.stringify(config, null, 2));
      const enginePort = await freePort();
      const password = randomBytes(24).toString("hex");
      engine = spawn(
        engineBinary,
        [
          "serve",
          "--hostname",
          "127.0.0.1",
          "--port",
          String(enginePort),
          "--cors",
          `http://localhost:${port}`,
          "--log-level",
          "WARN",
        ],
        {
          env: {
            ...process.env,
            HOME: home,
            OPENCODE_CONFIG: join(engineFolder, "opencode.json"),
            OPENCODE_DB: join(engineFolder, "opencode.db"),
            XDG_CONFIG_HOME: join(home, ".config"),
            OPENCODE_SERVER_PASSWORD: password,
            OPENCODE_DISABLE_AUTOUPDATE: "1",
          },
          stdio: "ignore",
        },
      );
      engines.add(engine);
      const url = "http://127.0.0.1:" + enginePort;
      await waitForPort(enginePort);
      connection = { url, password };
      return connection;
    },
    opencode_stop: async () => stopEngine(),
    opencode_forget: async () => stopEngine(),
    default_workspace: async () => defaultWorkspace ?? null,
    vault_get: async ({ account }) => secrets.get(account) ?? null,
    vault_set: async ({ account, value }) => void secrets.set(account, value),
    vault_delete: async ({ account }) => void secrets.delete(account),
    run_command: async ({ path, command }) => {
      const out = spawnSync("sh", ["-c", command], { cwd: path, encoding: "utf8" });
      return { code: out.status ?? -1, stdout: out.stdout, stderr: out.stderr };
    },
    workspace_review: async () => ({ is_git: false, branch: "", files: [] }),
    workspace_files: async () => [],
  };

  const server = createServer(async (req, res) => {
    if (req.method === "POST" && req.url === "/__bridge") {
      let body = "";
      for await (const chunk of req) body += chunk;
      const call = JSON.parse(body);
      calls.push(call.name);
      const command = commands[call.name];
      let reply;
      try {
        reply = command
          ? { ok: true, value: (await command(call.args)) ?? null }
          : { ok: false, value: "Command " + call.name + " not found" };
      } catch (error) {
        reply = { ok: false, value: String(error?.message ?? error) };
      }
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify(reply));
      return;
    }
    const path = req.url === "/" || !req.url ? "/index.html" : req.url.split("?")[0];
    const file = join(dist, path);
    if (!existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    let content = readFileSync(file);
    if (path === "/index.html")
      content = content.toString().replace("<head>", "<head>" + PAGE_BRIDGE(serviceOrigin));
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    res.end(content);
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  return {
    url: `http://localhost:${port}/`,
    calls,
    /** The engine connection handed to the page last. */
    connection: () => connection,
    async close() {
      stopEngine();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
