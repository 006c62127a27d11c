// The front end's fetch: over the host's HTTP client in desktop mode (every request to the
// engine and the service), the page's own fetch in browser mode.
import { createHostFetch } from "./host-fetch";
import { invokeRaw } from "./invoke";
import { isDesktop } from "./mode";

export const hostFetch: typeof fetch = isDesktop
  ? createHostFetch((name, args) => invokeRaw(name, args))
  : (input, init) => globalThis.fetch(input, init);
