import { splitByTokens } from "./queryTokens";

export function Highlighted({ text, tokens }: { text: string; tokens: string[] }) {
  return (
    <>
      {splitByTokens(text, tokens).map((part, index) =>
        part.hit ? (
          <mark key={index} className="rounded-sm bg-primary/20 px-0.5 text-inherit">
            {part.text}
          </mark>
        ) : (
          <span key={index}>{part.text}</span>
        ),
      )}
    </>
  );
}
