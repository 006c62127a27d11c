import { describe, expect, it } from "vitest";

import { browserStorageBackend, KeychainStore, type SecretBackend } from "./keychain";

function memoryStorage() {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    removeItem: (key: string) => void items.delete(key),
  };
}

describe("KeychainStore", () => {
  it("keeps browser-mode secrets under corvane.kc. + account", async () => {
    const storage = memoryStorage();
    const store = new KeychainStore(browserStorageBackend(storage));
    expect(await store.get("session")).toBeNull();
    await store.set("session", "tok");
    expect(storage.items.get("corvane.kc.session")).toBe("tok");
    expect(await store.get("session")).toBe("tok");
    await store.delete("session");
    expect(storage.items.size).toBe(0);
  });

  it("reads a failing store as none, passes write failures on and ignores delete failures", async () => {
    const failing: SecretBackend = {
      get: () => Promise.reject("vault unreadable"),
      set: () => Promise.reject(new Error("无法写入")),
      delete: () => Promise.reject(new Error("gone")),
    };
    const store = new KeychainStore(failing);
    await expect(store.get("session")).resolves.toBeNull();
    await expect(store.set("session", "x")).rejects.toThrow("无法写入");
    await expect(store.delete("session")).resolves.toBeUndefined();
  });

  it("passes a full browser storage on as a write failure", async () => {
    const storage = {
      ...memoryStorage(),
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
    };
    await expect(new KeychainStore(browserStorageBackend(storage)).set("a", "b")).rejects.toThrow(
      "QuotaExceededError",
    );
  });
});
