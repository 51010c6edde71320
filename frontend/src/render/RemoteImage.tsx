// An image in a reply whose address lies outside the page. Fetching it would tell that host the
// user read the reply, and whatever the address carries, with no click at all; so it stands as a
// card naming the host until the user presses Load image. Even then the page does not fetch it:
// its content policy draws images only from the page and from data: addresses, so the core
// fetches the image (checking it is one) and hands it back as a data: address.
import { useEffect, useRef, useState, type ComponentPropsWithoutRef, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../bridge';
import { fetchImage } from './fetchImage';
import { imageFailureText } from './imageFailure';

type ImageProps = ComponentPropsWithoutRef<'img'> & { src: string; host: string };

type CardState = { kind: 'waiting' } | { kind: 'loading' } | { kind: 'shown'; dataUrl: string } | { kind: 'failed'; failure: string };

/** The address as the view would have resolved it; the core refuses anything but a web address. */
function absolute(src: string): string {
  try {
    return new URL(src.trim(), document.baseURI).href;
  } catch {
    return src;
  }
}

export function RemoteImage({ src, host, alt, title, ...rest }: ImageProps) {
  const { t } = useTranslation();
  const [state, setState] = useState<CardState>({ kind: 'waiting' });
  // An answer that comes after the reply left the screen has no card to go to.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  if (state.kind === 'shown') return <img {...rest} src={state.dataUrl} alt={alt} title={title} />;

  const load = (event: MouseEvent) => {
    // An image can sit inside a link; the press loads the image and does not follow the link.
    event.preventDefault();
    event.stopPropagation();
    if (state.kind === 'loading') return;
    setState({ kind: 'loading' });
    fetchImage(absolute(src)).then(
      (dataUrl) => mounted.current && setState({ kind: 'shown', dataUrl }),
      (reason) => mounted.current && setState({ kind: 'failed', failure: errorText(reason) }),
    );
  };
  const loading = state.kind === 'loading';
  const from = host || t('render.unknownHost', { defaultValue: 'an unknown address' });

  return (
    <span
      className="remote-image my-1 inline-flex max-w-full items-center gap-3 rounded-lg border border-white/10 bg-[#27272a] px-3 py-2 align-middle text-xs text-[#a1a1aa]"
      data-host={host}
      data-state={state.kind}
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
        {state.kind === 'failed' ? (
          <span role="alert" className="remote-image-failure whitespace-normal break-words text-[#fca5a5]">
            {imageFailureText(t, state.failure)}
          </span>
        ) : null}
      </span>
      <button
        type="button"
        onClick={load}
        // Not `disabled`: a press on a disabled button can reach an enclosing link and follow it.
        aria-disabled={loading}
        aria-busy={loading}
        className="shrink-0 rounded bg-[#3f3f46] px-2 py-0.5 text-[11px] text-[#d4d4d8] transition hover:brightness-125 aria-disabled:cursor-wait aria-disabled:opacity-70 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
      >
        {loading ? t('render.loadingImage', { defaultValue: 'Loading image…' }) : t('render.loadImage', { defaultValue: 'Load image' })}
      </button>
    </span>
  );
}
