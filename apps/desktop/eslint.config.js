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
      // Text is text: model, tool, engine and service text is never inserted as markup.
      "no-restricted-syntax": [
        "error",
        {
          selector: "JSXAttribute[name.name='dangerouslySetInnerHTML']",
          message: "render text as text; only the host's own QR image is inserted as markup",
        },
        {
          selector: "AssignmentExpression[left.property.name=/^(innerHTML|outerHTML)$/]",
          message: "render text as text; only the host's own QR image is inserted as markup",
        },
      ],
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
    // The QR image is an SVG made by our own host from the sign-in address.
    files: ["src/views/signin/ScanOverlay.tsx"],
    rules: { "no-restricted-syntax": "off" },
  },
  {
    // The one module that may import the state library itself.
    files: ["src/workbench/signals.ts"],
    rules: { "no-restricted-imports": "off" },
  },
);
