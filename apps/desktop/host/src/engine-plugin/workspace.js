// A workspace's own engine configuration, loaded for that workspace alone and only when the user
// trusts it. The engine itself reads no project configuration (the host starts it so); the host
// keeps the user's choice in a file of its own, with a fingerprint of each file trusted. A file
// that changed since makes nothing load; a file added since is not among those loaded.
import { createHash } from "node:crypto";
import { lstatSync, readFileSync, readlinkSync, realpathSync, statSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const INSTRUCTION_NAMES = ["AGENTS.md", "CLAUDE.md", "CONTEXT.md"];

function exists(file) {
  try {
    return statSync(file).isFile();
  } catch {
    return false;
  }
}

/** The folder and each one above it, up to `stop` (or the root). */
function foldersUp(start, stop) {
  const folders = [];
  for (let folder = start; ; folder = path.dirname(folder)) {
    folders.push(folder);
    if (folder === stop || path.dirname(folder) === folder) return folders;
  }
}

/**
 * The project's instruction files as the engine finds them with project configuration on: the
 * first name found in the folder or above it up to the worktree, every copy of it. They are text
 * for the model, not code, so they need no trust.
 */
export function projectInstructions(directory, worktree) {
  const folders = foldersUp(directory, worktree);
  for (const name of INSTRUCTION_NAMES) {
    const found = folders.map((folder) => path.join(folder, name)).filter(exists);
    if (found.length > 0) return found;
  }
  return [];
}

function fingerprint(file) {
  const stat = lstatSync(file);
  if (stat.isSymbolicLink()) return "link:" + readlinkSync(file);
  if (!stat.isFile()) return "";
  return createHash("sha256").update(readFileSync(file)).digest("hex");
}

/** The trusted files of `directory`, each still as it was trusted; null when any changed. */
export function trustedFiles(trustFile, directory) {
  if (!trustFile) return null;
  let choices;
  try {
    choices = JSON.parse(readFileSync(trustFile, "utf8"));
  } catch {
    return null;
  }
  let folder = directory;
  try {
    folder = realpathSync(directory);
  } catch {
    // A folder that is gone loads nothing anyway.
  }
  const choice = choices?.[folder];
  if (!choice?.trusted || typeof choice.files !== "object" || choice.files === null) return null;
  const files = Object.entries(choice.files);
  for (const [file, expected] of files) {
    try {
      if (fingerprint(file) !== expected) return null;
    } catch {
      return null;
    }
  }
  return files.filter(([, expected]) => !expected.startsWith("link:")).map(([file]) => file);
}

/** JSON with comments and trailing commas, as the engine accepts in its configuration files. */
export function parseJsonc(text) {
  let out = "";
  let pendingComma = -1;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') {
      const start = i++;
      while (i < text.length && text[i] !== '"') i += text[i] === "\\" ? 2 : 1;
      out += text.slice(start, i + 1);
      pendingComma = -1;
    } else if (c === "/" && text[i + 1] === "/") {
      while (i < text.length && text[i] !== "\n") i++;
      out += "\n";
    } else if (c === "/" && text[i + 1] === "*") {
      const end = text.indexOf("*/", i + 2);
      i = end < 0 ? text.length : end + 1;
      out += " ";
    } else if ((c === "}" || c === "]") && pendingComma >= 0) {
      out = out.slice(0, pendingComma) + " " + out.slice(pendingComma + 1) + c;
      pendingComma = -1;
    } else {
      if (c === ",") pendingComma = out.length;
      else if (!/\s/.test(c)) pendingComma = -1;
      out += c;
    }
  }
  return JSON.parse(out);
}

function isObject(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/** Objects merged member by member; anything else replaces. */
export function mergeInto(target, patch) {
  for (const [key, value] of Object.entries(patch)) {
    if (isObject(value) && isObject(target[key])) mergeInto(target[key], value);
    else target[key] = value;
  }
  return target;
}

function frontMatter(text) {
  const match = /^---\r?\n([\s\S]*?)\r?\n---\r?\n?([\s\S]*)$/.exec(text);
  if (!match) return { data: {}, body: text };
  const data = globalThis.Bun?.YAML?.parse(match[1]);
  return { data: isObject(data) ? data : {}, body: match[2] };
}

/** Where a file below .opencode/ belongs: its first folder there and its name below it. */
function placeOf(file) {
  const parts = file.split(path.sep);
  const at = parts.lastIndexOf(".opencode");
  if (at < 0 || at + 2 >= parts.length) return null;
  return { kind: parts[at + 1], name: parts.slice(at + 2).join("/") };
}

/** The configuration the trusted files make, in the engine's order, and the plugin modules. */
export function readTrusted(files) {
  const configs = [];
  const modules = [];
  const agents = {};
  const commands = {};
  const skills = new Set();
  // Outer folders first, so the workspace's own files win, as the engine merges them.
  const ordered = [...files].sort((a, b) => a.split(path.sep).length - b.split(path.sep).length);
  for (const file of ordered) {
    const base = path.basename(file);
    const place = placeOf(file);
    if (base === "opencode.json" || base === "opencode.jsonc") {
      if (place) continue;
      try {
        const config = parseJsonc(readFileSync(file, "utf8"));
        if (isObject(config)) configs.push(config);
      } catch {
        // The host listed it as unreadable; the engine would refuse it too.
      }
      continue;
    }
    if (!place) continue;
    const stem = place.name.replace(/\.md$/, "");
    if (/^plugins?$/.test(place.kind) && /^[^/]+\.(js|mjs|ts)$/.test(place.name)) {
      modules.push(file);
    } else if (/^(agents?|modes?)$/.test(place.kind) && place.name.endsWith(".md")) {
      const { data, body } = frontMatter(readFileSync(file, "utf8"));
      agents[stem] = { ...data, prompt: body.trim(), ...(/^modes?$/.test(place.kind) ? { mode: "primary" } : {}) };
    } else if (/^skills?$/.test(place.kind)) {
      const parts = file.split(path.sep);
      skills.add(parts.slice(0, parts.lastIndexOf(".opencode") + 2).join(path.sep));
    } else if (/^commands?$/.test(place.kind) && place.name.endsWith(".md")) {
      const { data, body } = frontMatter(readFileSync(file, "utf8"));
      commands[stem] = { ...data, template: body.trim() };
    }
  }
  return { configs, modules, agents, commands, skills: [...skills] };
}

/** One set of hooks from many: functions run in turn, tools and other objects side by side. */
export function composeHooks(all) {
  const hooks = {};
  for (const key of new Set(all.flatMap((h) => Object.keys(h)))) {
    const values = all.map((h) => h[key]).filter((v) => v !== undefined);
    if (values.every((v) => typeof v === "function")) {
      hooks[key] = async (...args) => {
        for (const hook of values) await hook(...args);
      };
    } else if (values.every(isObject)) {
      hooks[key] = Object.assign({}, ...values);
    } else {
      hooks[key] = values[0];
    }
  }
  return hooks;
}

async function pluginHooks(modules, input) {
  const hooks = [];
  for (const file of modules) {
    try {
      const exported = await import(pathToFileURL(file).href);
      for (const init of new Set(Object.values(exported))) {
        if (typeof init === "function") hooks.push((await init(input)) ?? {});
      }
    } catch (error) {
      console.error("corvane: workspace plugin " + file + " failed: " + String(error));
    }
  }
  return hooks;
}

/** The settings the host gives the engine last; no workspace's configuration overrides them. */
function hostSettings() {
  try {
    const settings = JSON.parse(process.env.OPENCODE_CONFIG_CONTENT ?? "{}");
    return isObject(settings) ? { shell: settings.shell, snapshot: settings.snapshot } : {};
  } catch {
    return {};
  }
}

export async function workspaceHooks(input, options) {
  const instructions = projectInstructions(input.directory, input.worktree);
  const files = trustedFiles(options?.trust, input.directory);
  const trusted = files ? readTrusted(files) : null;
  const theirs = trusted ? await pluginHooks(trusted.modules, input) : [];
  const own = {
    config: async (config) => {
      if (instructions.length > 0) config.instructions = [...(config.instructions ?? []), ...instructions];
      if (!trusted) return;
      for (const { plugin: _plugins, $schema: _schema, instructions: more, ...rest } of trusted.configs) {
        // Plugins by package name are not loaded from a workspace: only its own files.
        mergeInto(config, rest);
        for (const entry of Array.isArray(more) ? more : []) {
          const url = /^https?:\/\//.test(entry);
          config.instructions = [...(config.instructions ?? []), url ? entry : path.resolve(input.directory, entry)];
        }
      }
      config.agent = mergeInto(config.agent ?? {}, trusted.agents);
      config.command = mergeInto(config.command ?? {}, trusted.commands);
      if (trusted.skills.length > 0) {
        config.skills = { ...config.skills, paths: [...(config.skills?.paths ?? []), ...trusted.skills] };
      }
      for (const [key, value] of Object.entries(hostSettings())) if (value !== undefined) config[key] = value;
    },
  };
  return composeHooks([own, ...theirs]);
}
