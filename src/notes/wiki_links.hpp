#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "common/json/record.hpp"
#include "common/root_folder.hpp"
#include "notes/read_budget.hpp"

namespace tessak {

// A wiki link ("[[Plan]]") from one note to another, both as full paths.
struct NoteLink {
  std::string source;
  std::string target;
};

template <>
struct json::Describe<NoteLink> {
  static constexpr auto record = json::describe_record<NoteLink>(
      "NoteLink", json::required("source", &NoteLink::source), json::required("target", &NoteLink::target));
};

// The most links one call answers. The page draws them as lines between the notes of a graph,
// where a few thousand are already past reading: 50,000 hold a vault of 5,000 notes with ten
// links each, in an answer of about 10 MB, while one note made of nothing but links holds
// hundreds of thousands.
inline constexpr std::size_t kMaxNoteLinks = 50'000;

// The most distinct link texts one call looks up, far more notes than a vault holds: a note made
// of different names of missing notes costs a status call each, and 64 MiB of them hold
// millions. The links of texts past it are left out, unresolved.
inline constexpr std::size_t kMaxLinkNamesLookedUp = std::size_t{1} << 18;

struct WikiLinks {
  // In walk order and, within a note, in text order; at most kMaxNoteLinks.
  std::vector<NoteLink> links;
  // The notes the read budget did not take, unread, and where the walk stopped at its bound.
  std::vector<LeftOutFile> left_out_notes;
  // The links found past kMaxNoteLinks.
  std::size_t left_out_links = 0;
  // The links whose texts came past the kMaxLinkNamesLookedUp looked up, whether or not they
  // lead anywhere.
  std::size_t links_not_looked_up = 0;
};

// Every resolvable wiki link of every Markdown note in the notes folder that the walk reaches
// within its bound and the read budget takes. Embeds ("![[…]]"), links to missing notes and links of a note to itself are left out;
// the same pair may occur several times. Each distinct link text is resolved once a call, and
// no more than kMaxLinkNamesLookedUp of them.
WikiLinks collect_wiki_links(const RootFolder& notes_root);

// About the length of the links' compact JSON text (escapes aside), to make room for it once.
std::size_t compact_text_size_hint(const std::vector<NoteLink>& links);

// What a person is told of the links left out: "12 links past the 50000 answered at most at
// once", "7 links to names past the 262144 looked up at most at once", or both joined by "; ";
// empty for none.
std::string left_out_links_description(const WikiLinks& found);

}  // namespace tessak
