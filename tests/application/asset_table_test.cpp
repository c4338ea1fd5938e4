/*
 * Checks an asset table built from brotli-compressed entries. Load drops any query or fragment,
 * maps the root and the empty path to /index.html, decompresses the matched entry and pairs it
 * with a content type chosen by extension. Exact, case-sensitive matching yields NotFound for
 * other paths, and data that fails to decompress yields Io. The file also pins the window size and
 * content security policy that build_application_context returns.
 */
#include "application/asset_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "application/application_context.hpp"

namespace tessak {
namespace {

// Brotli streams made with the brotli tool.
constexpr std::uint8_t kIndexHtml[] = {0x1f, 0x1e, 0x00, 0xf8, 0x25, 0x5f, 0x78, 0xe8, 0xb2, 0x10,
                                       0x4e, 0x84, 0x49, 0x06, 0x30, 0x50, 0xe1, 0x72, 0x07};
constexpr std::uint8_t kStyle[] = {0x0f, 0x07, 0x80, 0x62, 0x6f, 0x64, 0x79, 0x7b, 0x63, 0x6f,
                                   0x6c, 0x6f, 0x72, 0x3a, 0x72, 0x65, 0x64, 0x7d, 0x03};
// This entry and kGarbage must fail to decompress, which load reports as an Io error rather than
// NotFound.
constexpr std::uint8_t kTruncated[] = {0x0f, 0x07, 0x80, 0x62, 0x6f, 0x64};
constexpr std::uint8_t kGarbage[] = {0xff, 0xff, 0xff, 0xff};

// Two entries that decode and two that must fail, each looked up by its exact path.
constexpr std::array<AssetEntry, 4> kEntries{{
    {"/index.html", kIndexHtml},
    {"/assets/index-abc123.css", kStyle},
    {"/assets/broken.js", kTruncated},
    {"/assets/garbage.js", kGarbage},
}};

TEST(AssetTable, ServesDecompressedFilesWithTheirContentType) {
  const AssetTable table(kEntries);
  const auto page = table.load("/index.html");
  ASSERT_TRUE(page) << page.error().text();
  EXPECT_EQ(page->bytes, "<!doctype html><title>t</title>");
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");

  // The query is dropped before lookup, so ?v=1 still finds the css entry.
  const auto style = table.load("/assets/index-abc123.css?v=1");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->bytes, "body{color:red}");
  EXPECT_EQ(style->content_type, "text/css; charset=utf-8");
}

TEST(AssetTable, RootIsTheEntryPage) {
  const AssetTable table(kEntries);
  // A fragment or query on the root still resolves to the entry page.
  for (const char* path : {"/", "", "/#/terminal", "/?x=1"}) {
    const auto page = table.load(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->bytes, "<!doctype html><title>t</title>");
  }
}

TEST(AssetTable, MissingPathIsNotFound) {
  const AssetTable table(kEntries);
  // Lookup does not fold case, requires the leading slash and does not resolve .., so each of
  // these misses.
  for (const char* path : {"/assets/other.js", "/INDEX.HTML", "index.html", "/assets/../index.html"}) {
    const auto missing = table.load(path);
    ASSERT_FALSE(missing) << path;
    EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
  }
}

TEST(AssetTable, DamagedContentIsAnIoError) {
  const AssetTable table(kEntries);
  for (const char* path : {"/assets/broken.js", "/assets/garbage.js"}) {
    const auto damaged = table.load(path);
    ASSERT_FALSE(damaged) << path;
    EXPECT_EQ(damaged.error().kind(), ErrorKind::Io);
  }
}

TEST(AssetTable, ContentTypesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/assets/index-1.js", "text/javascript; charset=utf-8"},
      {"/assets/logo-2.png", "image/png"},
      {"/a/b.SVG", "image/svg+xml"},
      {"/fonts/x.woff2", "font/woff2"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
  };
  // Extension matching ignores case, as with .SVG, and a dot in a folder name, as in /dir.d/file,
  // does not count as an extension.
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for_path(path), type) << path;
}

TEST(ApplicationContext, WindowAndPolicy) {
  // The window opens at 1280 by 820 and cannot be resized below 940 by 600.
  const ApplicationContext context = build_application_context();
  EXPECT_EQ(context.product_name, "Tessak");
  EXPECT_EQ(context.version, "1.0.0");
  EXPECT_EQ(context.window.label, "main");
  EXPECT_EQ(context.window.page, "index.html");
  EXPECT_EQ(context.window.title, "Tessak");
  EXPECT_EQ(context.window.width, 1280);
  EXPECT_EQ(context.window.height, 820);
  EXPECT_EQ(context.window.min_width, 940);
  EXPECT_EQ(context.window.min_height, 600);
  EXPECT_EQ(context.content_security_policy,
            "default-src 'self'; img-src 'self' data: https:; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; connect-src 'self'");
}

}  // namespace
}  // namespace tessak
