import { defineConfig } from "vite";

const buildEnv = (globalThis as { process?: { env: Record<string, string | undefined> } }).process?.env ?? {};

// JSX is compiled by esbuild's automatic runtime; no React plugin is needed for a production
// build, and fast refresh would inject an inline script that the page policy refuses.
export default defineConfig({
  esbuild: { jsx: "automatic" },
  base: "/",
  define: {
    // Where "Report on GitHub" files a crash report; a build setting, so forks point at their own.
    __TESSAK_ISSUES_URL__: JSON.stringify(buildEnv.TESSAK_ISSUES_URL ?? "https://github.com/tessak-app/tessak/issues/new"),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "safari16",
    sourcemap: false,
    rollupOptions: {
      // Libraries mark their modules "use client" for server rendering, which a page bundle ignores.
      onwarn(warning, warn) {
        if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
      },
    },
  },
});
