// Compresses every file of the interface's build output with Brotli and writes the C++ table
// that the desktop program serves its page from.
// Usage: node embed_assets.mjs <dist folder> <output .cpp>
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const [distDir, outFile] = process.argv.slice(2);
if (!distDir || !outFile) {
  console.error("usage: node embed_assets.mjs <dist folder> <output .cpp>");
  process.exit(2);
}

function walk(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    return entry.isDirectory() ? walk(path) : entry.isFile() ? [path] : [];
  });
}

const files = walk(distDir)
  .map((path) => ({ path, requestPath: "/" + relative(distDir, path).split(sep).join("/") }))
  .sort((a, b) => (a.requestPath < b.requestPath ? -1 : 1));
if (!files.some((file) => file.requestPath === "/index.html")) {
  console.error(`${distDir} has no index.html; was the interface built?`);
  process.exit(1);
}

const cppString = (text) => JSON.stringify(text); // request paths are plain ASCII
const lines = [
  "// Generated from the interface's build output by cmake/embed_assets.mjs; do not edit.",
  "#include <cstdint>",
  "",
  '#include "application/application_context.hpp"',
  "",
  "namespace tessak {",
  "namespace {",
  "",
];
files.forEach((file, index) => {
  const compressed = brotliCompressSync(readFileSync(file.path), {
    params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY },
  });
  lines.push(`// ${file.requestPath}`);
  lines.push(`constexpr std::uint8_t kAsset${index}[] = {`);
  for (let at = 0; at < compressed.length; at += 24) {
    const row = Array.from(compressed.subarray(at, at + 24), (byte) => `0x${byte.toString(16).padStart(2, "0")}`);
    lines.push(`    ${row.join(", ")},`);
  }
  lines.push("};", "");
});
lines.push("constexpr AssetEntry kEntries[] = {");
files.forEach((file, index) => lines.push(`    {${cppString(file.requestPath)}, kAsset${index}},`));
lines.push("};", "", "}  // namespace", "");
lines.push("std::span<const AssetEntry> embedded_assets() { return kEntries; }", "");
lines.push("}  // namespace tessak", "");

mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, lines.join("\n"));
