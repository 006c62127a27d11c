import js from "@eslint/js";
import tseslint from "typescript-eslint";

// One door per dependency: the bridge and the state library go through our wrappers.
const stateLibraryPaths = [
  { name: "@preact/signals-core", message: "import from src/workbench/signals.ts" },
  { name: "@preact/signals", message: "import from src/workbench/signals.ts" },
];

export default tseslint.config(
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": ["error", { paths: stateLibraryPaths }],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  {
    // Views read workbench state and call its steps; the host and the clients stay behind it.
    files: ["src/views/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          paths: stateLibraryPaths,
          patterns: [
            {
              group: ["**/host", "**/host/**", "**/engine", "**/engine/**", "**/gateway", "**/gateway/**"],
              message:
                "views import workbench state and steps only; reach the host and clients through src/workbench",
            },
          ],
        },
      ],
    },
  },
  {
    // The one module that may import the state library itself.
    files: ["src/workbench/signals.ts"],
    rules: { "no-restricted-imports": "off" },
  },
);
