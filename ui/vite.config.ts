import { defineConfig } from "vite";

const buildEnv = (globalThis as { process?: { env: Record<string, string | undefined> } }).process?.env ?? {};

// JSX is compiled by esbuild's automatic runtime; no React plugin is needed for a production
// build, and fast refresh would inject an inline script that the page policy refuses.
export default defineConfig({
  esbuild: { jsx: "automatic" },
  base: "/",
  define: {
    // Where "Report on GitHub" files a crash report: the new-issue page of the project whose
    // address is the build setting TESSAK_PROJECT_URL (CMake hands it over; the default is CMake's).
    __TESSAK_ISSUES_URL__: JSON.stringify(`${buildEnv.TESSAK_PROJECT_URL ?? "https://github.com/tessak/tessak"}/issues/new`),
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
