// The first screen does not wait for the Markdown parser or the grammars: they come in chunks of
// their own, loaded with the first reply and the first code block of each language.
import path from "node:path";
import { gzipSync } from "node:zlib";

import { build, type Rollup } from "vite";
import { expect, it } from "vitest";

const PARSER =
  /node_modules\/(markdown-it|linkify-it|mdurl|uc\.micro|punycode\.js|entities|lowlight|highlight\.js)\//;

it("keeps the parser and the grammars out of every chunk but their own", async () => {
  const result = await build({
    configFile: path.resolve(import.meta.dirname, "../../../../vite.config.ts"),
    logLevel: "silent",
    build: { write: false },
  });
  const output = (Array.isArray(result) ? result[0] : result) as Rollup.RollupOutput;
  const chunks = output.output.filter((o): o is Rollup.OutputChunk => o.type === "chunk");
  const reply = chunks.find((c) => c.facadeModuleId?.endsWith("/markdown/MarkdownReply.tsx"));
  expect(reply?.isDynamicEntry).toBe(true);
  const grammar = (c: Rollup.OutputChunk) =>
    c.isDynamicEntry && /highlight\.js\/es\/languages\//.test(c.facadeModuleId ?? "");
  const holders = chunks.filter((c) => c.moduleIds.some((id) => PARSER.test(id)));
  expect(holders.filter((c) => c !== reply && !grammar(c)).map((c) => c.fileName)).toEqual([]);
  expect(holders.filter(grammar).length).toBeGreaterThanOrEqual(15);
  // Nothing waits for them before it runs.
  expect(chunks.filter((c) => c.imports.some((f) => holders.some((h) => h.fileName === f)))).toEqual([]);

  const entry = chunks.find((c) => c.isEntry)!;
  const boot = chunks.find((c) => c.name === "boot")!;
  const gzip = (c: Rollup.OutputChunk) => gzipSync(c.code).length;
  console.log(
    `first screen: entry ${gzip(entry)} B + app ${gzip(boot)} B gzip; Markdown chunk ${gzip(reply!)} B gzip`,
  );
}, 180_000);
