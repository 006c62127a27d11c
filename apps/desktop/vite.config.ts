import { defineConfig } from "vite";

// The host embeds every file of the build. The entry and the stylesheet keep fixed names; the
// chunks that load later (side panels, the picker, the screens after the first) are named by hash.
export default defineConfig({
  base: "/",
  server: { port: 5173, strictPort: true },
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  build: {
    outDir: process.env.CORVANE_WEB_OUT ?? "dist",
    emptyOutDir: true,
    target: "es2022",
    cssCodeSplit: false,
    modulePreload: false,
    rollupOptions: {
      output: {
        entryFileNames: "assets/index-CLPALTUk.js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: (info) =>
          (info.names ?? []).some((n) => n.endsWith(".css"))
            ? "assets/index-B-MSVpp_.css"
            : "assets/[name][extname]",
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});
