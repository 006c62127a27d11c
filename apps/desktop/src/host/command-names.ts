// Every name the front end calls over the bridge: the host's commands and the window shell's
// ("shell:") commands. invoke() takes only these; a test holds them against the host's own list.

export const HOST_COMMANDS = [
  "opencode_start",
  "opencode_stop",
  "opencode_forget",
  "opencode_merge_config",
  "sandbox_status",
  "sandbox_set_mode",
  "engine_config_status",
  "engine_config_trust",
  "workspace_review",
  "workspace_diff",
  "workspace_init_git",
  "workspace_revert",
  "workspace_revert_hunk",
  "workspace_commit",
  "workspace_git_identity",
  "turn_snapshot",
  "turn_record",
  "turn_changes",
  "turn_apply",
  "workspace_files",
  "workspace_paths",
  "workspace_path_info",
  "read_text_file",
  "run_command",
  "stop_command",
  "open_path",
  "reveal_path",
  "open_external",
  "default_workspace",
  "save_session_file",
  "install_skill",
  "vault_get",
  "vault_set",
  "vault_delete",
  "keychain_get",
  "keychain_set",
  "keychain_delete",
  "google_login",
  "alipay_login",
  "qr_svg",
] as const;

/** HTTP client steps (host-fetch.ts), the file pickers (dialogs.ts) and the window (window.ts). */
export const SHELL_COMMANDS = [
  "shell:http_open",
  "shell:http_send",
  "shell:http_read",
  "shell:http_cancel",
  "shell:http_cancel_body",
  "shell:dialog_open",
  "shell:window_toggle_maximize",
  "shell:window_appearance",
  "shell:notify",
] as const;

export type CommandName = (typeof HOST_COMMANDS)[number];
export type ShellCommand = (typeof SHELL_COMMANDS)[number];
