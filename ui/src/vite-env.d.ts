/// <reference types="vite/client" />

declare const __TESSAK_ISSUES_URL__: string;
