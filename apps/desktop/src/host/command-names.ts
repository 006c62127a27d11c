// Every command the front end calls over the bridge, with the arguments it sends: the host's
// commands and the window shell's ("shell:") ones. invoke() takes only these names and these
// arguments; a test holds both against the host's own description (`corvane --describe-commands`).

/** An argument's JSON as the host decodes it; a trailing "?" marks a key that may be left out. */
type ArgType = "string" | "strings" | "json" | "id" | "headers" | "base64" | "bool" | "keyPaths";
type ArgShape = ArgType | `${ArgType}?`;
type ArgShapes = Readonly<Record<string, ArgShape>>;

export const HOST_COMMANDS = {
  opencode_start: {
    apiKey: "string",
    baseUrl: "string",
    model: "string",
    models: "strings",
    imageModels: "strings?",
  },
  opencode_stop: {},
  opencode_forget: {},
  opencode_merge_config: { patch: "json", remove: "keyPaths?" },
  sandbox_status: { path: "string" },
  sandbox_set_mode: { path: "string", mode: "string" },
  engine_config_status: { path: "string" },
  engine_config_trust: { path: "string", digest: "string", trusted: "bool?" },
  workspace_review: { path: "string", namesOnly: "bool?" },
  workspace_diff: { path: "string", file: "string" },
  workspace_init_git: { path: "string" },
  workspace_files: { path: "string" },
  workspace_paths: { path: "string" },
  workspace_path_info: { path: "string", file: "string" },
  read_text_file: { workspace: "string", path: "string" },
  read_image_file: { path: "string" },
  run_command: { path: "string", command: "string", id: "string?" },
  stop_command: { id: "string" },
  workspace_revert: { path: "string", file: "string" },
  workspace_revert_hunk: { path: "string", file: "string", hunk: "string" },
  workspace_commit: { path: "string", files: "strings", message: "string", amend: "bool?" },
  workspace_git_identity: { path: "string", name: "string", email: "string", scope: "string" },
  workspace_hooks: { path: "string" },
  workspace_hooks_allow: { path: "string", digest: "string" },
  workspace_branches: { path: "string" },
  workspace_branch_create: { path: "string", name: "string" },
  workspace_branch_switch: { path: "string", name: "string" },
  workspace_push: { path: "string" },
  worktree_create: { path: "string" },
  worktree_list: { path: "string" },
  worktree_status: { path: "string" },
  worktree_merge: { path: "string" },
  worktree_merge_abort: { path: "string" },
  worktree_remove: { path: "string" },
  worktree_prune: { path: "string" },
  turn_snapshot: { path: "string" },
  turn_record: { path: "string", key: "string", before: "string", after: "string" },
  turn_changes: { path: "string", key: "string", direction: "string" },
  turn_apply: { path: "string", key: "string", direction: "string", keep: "strings" },
  open_path: { path: "string" },
  reveal_path: { path: "string" },
  open_external: { url: "string" },
  default_workspace: {},
  save_session_file: { name: "string", content: "string" },
  install_skill: { name: "string", content: "string", replace: "bool?" },
  vault_get: { account: "string" },
  vault_set: { account: "string", value: "string" },
  vault_delete: { account: "string" },
  keychain_get: { service: "string", account: "string" },
  keychain_set: { service: "string", account: "string", value: "string" },
  keychain_delete: { service: "string", account: "string" },
  google_login: { apiBase: "string" },
  alipay_login: { apiBase: "string" },
  qr_svg: { data: "string" },
} as const satisfies Record<string, ArgShapes>;

/** HTTP client steps (host-fetch.ts), the file pickers (dialogs.ts) and the window (window.ts). */
export const WINDOW_SHELL_COMMANDS = {
  "shell:http_open": { method: "string", url: "string", headers: "headers", body: "base64?" },
  "shell:http_send": { rid: "id" },
  "shell:http_read": { rid: "id" },
  "shell:http_cancel": { rid: "id" },
  "shell:http_cancel_body": { rid: "id" },
  "shell:dialog_open": { title: "string", directory: "bool?" },
  "shell:notify": { title: "string", body: "string", tag: "string" },
  "shell:window_appearance": { choice: "string" },
  "shell:window_toggle_maximize": {},
} as const satisfies Record<string, ArgShapes>;

type HostCommands = typeof HOST_COMMANDS;
type WindowShellCommands = typeof WINDOW_SHELL_COMMANDS;
type Described = HostCommands & WindowShellCommands;

export type CommandName = keyof HostCommands;
export type WindowShellCommand = keyof WindowShellCommands;

interface ArgValues {
  string: string;
  strings: readonly string[];
  json: unknown;
  id: number;
  headers: readonly (readonly [string, string])[];
  base64: string;
  bool: boolean;
  keyPaths: readonly (readonly string[])[];
}

type RequiredKeys<S> = { [K in keyof S]: S[K] extends ArgType ? K : never }[keyof S];
type OptionalKeys<S> = Exclude<keyof S, RequiredKeys<S>>;
type ValueOf<T> = T extends `${infer Type extends ArgType}?`
  ? ArgValues[Type] | null
  : T extends ArgType
    ? ArgValues[T]
    : never;

/** A command's argument object: its required keys, and its optional ones (absent or null read as empty). */
export type CommandArgs<N extends CommandName | WindowShellCommand> = [keyof Described[N]] extends [never]
  ? Record<string, never>
  : { [K in RequiredKeys<Described[N]>]: ValueOf<Described[N][K]> } & {
      [K in OptionalKeys<Described[N]>]?: ValueOf<Described[N][K]>;
    };
