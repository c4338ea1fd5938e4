// The wording and layout that differ between the notes editor and the runbook detail.
export interface ReviewHostTexts {
  empty: string;
  jump: string;
  orphaned: string;
  idPrefix: string;
  width: number;
}

export const noteReviewTexts: ReviewHostTexts = {
  empty: "Select text in preview and add the first review note.",
  jump: "Jump to this text in the note",
  orphaned: "The anchored text is no longer in this note",
  idPrefix: "note-comment-thread-",
  width: 340,
};

export const runbookReviewTexts: ReviewHostTexts = {
  empty: "Select text in the runbook and add the first review note.",
  jump: "Jump to this text in the runbook",
  orphaned: "The anchored text is no longer in this runbook",
  idPrefix: "comment-thread-",
  width: 360,
};
