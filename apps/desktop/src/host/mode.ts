// Desktop or browser mode, decided once at load: the host announces itself to the page before
// any script runs; a plain page has no announcement.

export interface HostInfo {
  /** Origin of the Vantorix service the host was started with. */
  serviceOrigin: string;
  /** Operating system of the host ("linux", "windows", "macos"). */
  os: string;
  /** How the host's web view paints the page: "cpu" or "gpu". */
  painting?: string;
}

declare global {
  interface Window {
    __CORVANE_HOST__?: HostInfo;
  }
}

const DEFAULT_SERVICE_ORIGIN = "https://vantorix.example";

const announced: HostInfo | undefined = typeof window === "undefined" ? undefined : window.__CORVANE_HOST__;

export const isDesktop: boolean = announced !== undefined;

/** The host's operating system ("linux", "windows", "macos"); "" in browser mode. */
export const hostOs: string = announced?.os ?? "";

/** How the host paints the page ("cpu", "gpu"); "" when it does not say, as in browser mode. */
export const hostPainting: string = announced?.painting ?? "";

/** The Vantorix service origin: the host's value in desktop mode, the build's in browser mode. */
export const serviceOrigin: string = (
  announced?.serviceOrigin ??
  (import.meta.env.VITE_CORVANE_SERVICE_ORIGIN as string | undefined) ??
  DEFAULT_SERVICE_ORIGIN
).replace(/\/+$/, "");

/** "mac" or "linux" when the browser's platform string names it, else "other". */
export function platformTag(platform: string): "mac" | "linux" | "other" {
  const named = platform.toLowerCase();
  if (named.includes("mac")) return "mac";
  if (named.includes("linux")) return "linux";
  return "other";
}
