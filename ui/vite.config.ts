import { defineConfig } from "vite";

// JSX is compiled by esbuild's automatic runtime; no React plugin is needed for a production
// build, and fast refresh would inject an inline script that the page policy refuses.
export default defineConfig({
  esbuild: { jsx: "automatic" },
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "safari16",
    sourcemap: false,
  },
});
