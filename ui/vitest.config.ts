import { defineConfig } from "vitest/config";

export default defineConfig({
  esbuild: { jsx: "automatic" },
  define: { __TESSAK_ISSUES_URL__: JSON.stringify("https://issues.invalid/new") },
  test: {
    environment: "jsdom",
    include: ["tests/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // Style sheets stay out of the tests, except where a test reads one as text.
    css: { include: [/\.css\?raw$/] },
    testTimeout: 20000,
  },
});
