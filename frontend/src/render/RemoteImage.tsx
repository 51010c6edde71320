// An image in a reply whose address lies outside the page. Fetching it would tell that host the
// user read the reply, and whatever the address carries, with no click at all; so it stands as a
// card naming the host until the user presses Load image, and only then becomes an <img>.
import { useState, type ComponentPropsWithoutRef, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';

type ImageProps = ComponentPropsWithoutRef<'img'> & { src: string; host: string };

export function RemoteImage({ src, host, alt, title, ...rest }: ImageProps) {
  const { t } = useTranslation();
  const [asked, setAsked] = useState(false);
  if (asked) return <img {...rest} src={src} alt={alt} title={title} referrerPolicy="no-referrer" />;

  const load = (event: MouseEvent) => {
    // An image can sit inside a link; the press loads the image and does not follow the link.
    event.preventDefault();
    event.stopPropagation();
    setAsked(true);
  };
  const from = host || t('render.unknownHost', { defaultValue: 'an unknown address' });

  return (
    <span
      className="remote-image not-prose my-1 inline-flex max-w-full items-center gap-3 rounded-lg border border-white/10 bg-[#27272a] px-3 py-2 align-middle text-xs text-[#a1a1aa]"
      data-host={host}
      title={title}
    >
      <svg aria-hidden="true" viewBox="0 0 24 24" className="h-5 w-5 shrink-0" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round">
        <rect x="3" y="4" width="18" height="16" rx="2.5" />
        <circle cx="9" cy="9.5" r="1.8" />
        <path d="m4 18 5.5-5.5 3.5 3.5 2.5-2.5L20 18" />
      </svg>
      <span className="flex min-w-0 flex-col">
        {alt ? <span className="truncate text-[#d4d4d8]">{alt}</span> : null}
        <span className="truncate">
          {t('render.imageFrom', { defaultValue: 'Image from {{host}}', host: from })}
        </span>
      </span>
      <button
        type="button"
        onClick={load}
        className="shrink-0 rounded bg-[#3f3f46] px-2 py-0.5 text-[11px] text-[#d4d4d8] transition hover:brightness-125 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
      >
        {t('render.loadImage', { defaultValue: 'Load image' })}
      </button>
    </span>
  );
}
