// Secrets of the front end (session token, gateway key). Desktop mode keeps them in the host's
// vault; a plain page keeps them in local storage under "corvane.kc." + account.
import { vaultDelete, vaultGet, vaultSet } from "./commands";
import { isDesktop } from "./mode";

export interface SecretBackend {
  get(account: string): Promise<string | null>;
  set(account: string, value: string): Promise<void>;
  delete(account: string): Promise<void>;
}

export const BROWSER_KEY_PREFIX = "corvane.kc.";

export const vaultBackend: SecretBackend = { get: vaultGet, set: vaultSet, delete: vaultDelete };

export function browserStorageBackend(
  storage: Pick<Storage, "getItem" | "setItem" | "removeItem">,
): SecretBackend {
  return {
    get: async (account) => storage.getItem(BROWSER_KEY_PREFIX + account),
    set: async (account, value) => storage.setItem(BROWSER_KEY_PREFIX + account, value),
    delete: async (account) => storage.removeItem(BROWSER_KEY_PREFIX + account),
  };
}

function defaultBackend(): SecretBackend {
  return isDesktop ? vaultBackend : browserStorageBackend(window.localStorage);
}

export class KeychainStore {
  private readonly backend: SecretBackend;

  constructor(backend: SecretBackend = defaultBackend()) {
    this.backend = backend;
  }

  /** The stored text, or null when absent or unreadable. */
  async get(account: string): Promise<string | null> {
    try {
      const value = await this.backend.get(account);
      return typeof value === "string" ? value : null;
    } catch {
      return null;
    }
  }

  /** A failed write reaches the caller: sign-in tells the user the login will not be kept. */
  set(account: string, value: string): Promise<void> {
    return this.backend.set(account, value);
  }

  async delete(account: string): Promise<void> {
    try {
      await this.backend.delete(account);
    } catch {
      // Nothing to act on: the entry is either gone or unreachable.
    }
  }
}
