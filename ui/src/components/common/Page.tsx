import type { HTMLAttributes, ReactNode } from "react";

import { cn } from "../../lib/utils";

// The scrolling frame of a routed view: one centred column, blocks 24 px apart.
export function PageContainer({ className, children, ...props }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div className="h-full overflow-y-auto scrollbar-thin">
      <div className={cn("mx-auto flex w-full max-w-[1240px] flex-col gap-6 p-6 lg:p-8", className)} {...props}>
        {children}
      </div>
    </div>
  );
}

// A view's title (text or any element, such as a tab switch), subtitle and actions at the right.
export function PageHeader({ title, subtitle, actions }: { title: ReactNode; subtitle?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-4">
      <div className="min-w-0">
        {typeof title === "string" ? <h1 className="text-2xl font-semibold tracking-tight">{title}</h1> : title}
        {subtitle && <p className="mt-1 text-sm text-muted-foreground">{subtitle}</p>}
      </div>
      {actions && <div className="flex items-center gap-2">{actions}</div>}
    </div>
  );
}
