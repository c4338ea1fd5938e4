// The build's version, as the crash report, the update check and What's new know it.
export const appVersion = "1.0.0";

// Our own new-issue page for crash reports: the project's (the build setting TESSAK_PROJECT_URL).
export const issuesUrl: string = __TESSAK_ISSUES_URL__;
