// The page's own database, where the composer's drafts are kept: one record for all of them.
import type { Drafts, DraftStore } from "./drafts";

const DB = "corvane";
const STORE = "drafts";
const KEY = "composer";

function open(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DB, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("indexedDB"));
  });
}

function run<T>(mode: IDBTransactionMode, body: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  return open().then((db) =>
    new Promise<T>((resolve, reject) => {
      const request = body(db.transaction(STORE, mode).objectStore(STORE));
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error ?? new Error("indexedDB"));
    }).finally(() => db.close()),
  );
}

export const pageDraftStore: DraftStore = {
  load: () => (typeof indexedDB === "undefined" ? Promise.resolve(null) : run("readonly", (s) => s.get(KEY))),
  save: async (drafts: Drafts) => {
    if (typeof indexedDB === "undefined") return;
    await run("readwrite", (s) => s.put(drafts, KEY));
  },
};
