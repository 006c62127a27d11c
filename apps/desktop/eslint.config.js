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
          ],
        },
      ],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
);
