import js from "@eslint/js";
import tseslint from "typescript-eslint";

export default tseslint.config(
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    rules: {
      // One door per dependency: the bridge and the state library go through our wrappers.
      "no-restricted-imports": [
        "error",
        {
          paths: [
            { name: "@preact/signals-core", message: "import from src/workbench/signals.ts" },
            { name: "@preact/signals", message: "import from src/workbench/signals.ts" },
          ],
        },
      ],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  {
    // The one module that may import the state library itself.
    files: ["src/workbench/signals.ts"],
    rules: { "no-restricted-imports": "off" },
  },
);
