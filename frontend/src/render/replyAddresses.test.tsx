// The page runs at the application's own scheme, and these tests resolve addresses as it does:
// an image from elsewhere waits behind a card until the user asks for it, and then comes through
// the core (a stand-in here) as a data: address; a link into our own page leads nowhere.
import { fireEvent, render, waitFor, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createI18n } from '../i18n/setup';
import { Markdown } from './Markdown';
import { installImageHost, PIXEL } from './fakeImageHost';
import { imageSource, linkTarget } from './replyAddresses';

const PAGE = 'loomi://localhost/index.html';

// The test document cannot live at the application's scheme (it would have no storage), so its
// addresses are resolved against a base at that scheme instead.
const base = document.createElement('base');
beforeAll(() => {
  base.href = PAGE;
  document.head.append(base);
});
afterAll(() => base.remove());

function drawn(text: string, language = 'en') {
  return render(
    <I18nextProvider i18n={createI18n(language)}>
      <Markdown text={text} />
    </I18nextProvider>,
  ).container;
}

const sources = (root: HTMLElement) => Array.from(root.querySelectorAll('img')).map((image) => image.getAttribute('src'));
const cards = (root: HTMLElement) => Array.from(root.querySelectorAll<HTMLElement>('.remote-image'));
const loadButtons = (root: HTMLElement) => within(root).queryAllByRole('button', { name: 'Load image' });

describe('where an image address in a reply leads', () => {
  it('the test page stands at the application origin', () => {
    expect(document.baseURI).toBe(PAGE);
  });

  it.each([
    { src: 'http://tracker.example/exfil?chat=hello', host: 'tracker.example' },
    { src: 'https://tracker.example/p.png', host: 'tracker.example' },
    { src: '//tracker.example/p.png', host: 'tracker.example' },
    { src: '\\\\tracker.example/p.png', host: null },
    { src: 'HTTPS://Tracker.Example/p.png', host: 'tracker.example' },
    { src: 'https://user:secret@tracker.example/p.png', host: 'tracker.example' },
    { src: 'https://tracker.example:8443/p.png', host: 'tracker.example:8443' },
    { src: ' \thttps://tracker.example/p.png', host: 'tracker.example' },
    { src: 'http://localhost/p.png', host: 'localhost' },
    { src: 'loomi://elsewhere/p.png', host: 'elsewhere' },
    { src: 'data:text/html,<b>x</b>', host: 'data' },
  ])('$src is held back', ({ src, host }) => {
    const source = imageSource(src, PAGE);
    expect(source.kind).toBe('held');
    if (host !== null && source.kind === 'held') expect(source.host).toBe(host);
  });

  it.each(['/logo.png', 'logo.png', './icons/a.png', '../a.png', '?size=2', 'loomi://localhost/logo.png', 'data:image/png;base64,AAAA', 'DATA:image/svg+xml,%3Csvg%2F%3E'])(
    '%s is drawn at once',
    (src) => {
      expect(imageSource(src, PAGE)).toEqual({ kind: 'shown' });
    },
  );

  it('judges against the origin it is given, not a fixed one', () => {
    expect(imageSource('http://localhost:5173/logo.png', 'http://localhost:5173/')).toEqual({ kind: 'shown' });
    expect(imageSource('/logo.png', 'http://localhost:5173/')).toEqual({ kind: 'shown' });
    expect(imageSource('https://localhost:5173/logo.png', 'http://localhost:5173/')).toEqual({ kind: 'held', host: 'localhost:5173' });
  });
});

describe('a remote image in a reply', () => {
  const image = async (root: HTMLElement) => {
    await waitFor(() => expect(root.querySelector('img')).not.toBeNull());
    return root.querySelector('img')!;
  };

  it.each([
    { form: 'http', markdown: '![chat log](http://tracker.example/exfil?chat=hello)', host: 'tracker.example', asked: 'http://tracker.example/exfil?chat=hello' },
    { form: 'https', markdown: '![chat log](https://tracker.example/p.png)', host: 'tracker.example', asked: 'https://tracker.example/p.png' },
    // Resolved against our own scheme, as the view would: the core refuses it.
    { form: 'protocol-relative', markdown: '![chat log](//tracker.example/p.png)', host: 'tracker.example', asked: 'loomi://tracker.example/p.png' },
    { form: 'credentials in the address', markdown: '![chat log](https://user:secret@tracker.example/p.png)', host: 'tracker.example', asked: 'https://user:secret@tracker.example/p.png' },
    { form: 'reference style', markdown: '![chat log][p]\n\n[p]: https://tracker.example/p.png', host: 'tracker.example', asked: 'https://tracker.example/p.png' },
    { form: 'inside a link', markdown: '[![chat log](https://tracker.example/p.png)](https://example.com/)', host: 'tracker.example', asked: 'https://tracker.example/p.png' },
  ])('is a card naming its host until Load image is pressed, then the core fetches it ($form)', async ({ markdown, host, asked }) => {
    const images = installImageHost({ [asked]: { dataUrl: PIXEL } });
    const root = drawn(markdown);
    expect(sources(root)).toEqual([]);
    const [card] = cards(root);
    expect(card.dataset.host).toBe(host);
    expect(card.textContent).toContain('chat log');
    expect(card.textContent).toContain(`Image from ${host}`);
    expect(card.textContent).not.toContain('secret');
    expect(images.asked()).toEqual([]);

    const [button] = loadButtons(root);
    // A cancelled click: an enclosing link is not followed by the press.
    expect(fireEvent.click(button)).toBe(false);
    const shown = await image(root);
    expect(shown.getAttribute('src')).toBe(PIXEL);
    expect(shown.getAttribute('alt')).toBe('chat log');
    expect(images.asked()).toEqual([asked]);
    expect(cards(root)).toEqual([]);
  });

  it('with an upper-case scheme never becomes an image: the allow-list drops the address', () => {
    const root = drawn('![chat log](HTTPS://tracker.example/p.png)');
    expect(sources(root)).toEqual([null]);
    expect(loadButtons(root)).toEqual([]);
  });

  it('loads alone: pressing one card leaves the others waiting', async () => {
    const images = installImageHost({ 'https://b.example/2.png': { dataUrl: PIXEL } });
    const root = drawn('![one](https://a.example/1.png) and ![two](https://b.example/2.png)\n\n![three](https://c.example/3.png)');
    expect(cards(root).map((card) => card.dataset.host)).toEqual(['a.example', 'b.example', 'c.example']);
    fireEvent.click(within(cards(root)[1]).getByRole('button', { name: 'Load image' }));
    await waitFor(() => expect(sources(root)).toEqual([PIXEL]));
    expect(cards(root).map((card) => card.dataset.host)).toEqual(['a.example', 'c.example']);
    expect(images.asked()).toEqual(['https://b.example/2.png']);
  });

  it('shows the title it was given on the card and on the image', async () => {
    installImageHost({ 'https://a.example/1.png': { dataUrl: PIXEL } });
    const root = drawn('![p](https://a.example/1.png "A chart")');
    expect(cards(root)[0].title).toBe('A chart');
    fireEvent.click(loadButtons(root)[0]);
    expect((await image(root)).title).toBe('A chart');
  });
});

describe('the card while the core fetches its image', () => {
  const URL_OF = 'https://a.example/1.png';
  const lead = 'The image could not be loaded: ';

  it('shows progress, takes no second press, and then shows the image', async () => {
    const images = installImageHost({ [URL_OF]: { dataUrl: PIXEL } }, { held: true });
    const root = drawn(`![p](${URL_OF})`);
    fireEvent.click(loadButtons(root)[0]);
    const busy = await within(root).findByRole('button', { name: 'Loading image…' });
    expect(busy.getAttribute('aria-busy')).toBe('true');
    expect(cards(root)[0].dataset.state).toBe('loading');
    expect(fireEvent.click(busy)).toBe(false);
    expect(images.asked()).toEqual([URL_OF]);
    expect(sources(root)).toEqual([]);

    images.release();
    await waitFor(() => expect(sources(root)).toEqual([PIXEL]));
  });

  it.each([
    { reason: 'the server answered 404', shown: 'The image could not be loaded: the server answered 404', lang: 'en' },
    { reason: 'it is not an image', shown: 'The image could not be loaded: it is not an image', lang: 'en' },
    { reason: 'it is larger than 8 MB', shown: 'The image could not be loaded: it is larger than 8 MB', lang: 'en' },
    { reason: 'it did not arrive within 20 seconds', shown: 'The image could not be loaded: it did not arrive within 20 seconds', lang: 'en' },
    { reason: 'only web addresses (http or https) are loaded', shown: 'The image could not be loaded: only web addresses (http or https) are loaded', lang: 'en' },
    { reason: 'Could not resolve host: a.example', shown: 'The image could not be loaded: Could not resolve host: a.example', lang: 'en' },
    { reason: 'the server answered 404', shown: 'Das Bild konnte nicht geladen werden: der Server antwortete 404', lang: 'de' },
    { reason: 'it is larger than 8 MB', shown: 'Das Bild konnte nicht geladen werden: es ist größer als 8 MB', lang: 'de' },
    { reason: 'it is not an image', shown: '画像を読み込めませんでした: 画像ではありません', lang: 'ja' },
    { reason: 'Could not resolve host: a.example', shown: 'Das Bild konnte nicht geladen werden: Could not resolve host: a.example', lang: 'de' },
  ])('tells why it failed in the reader\'s language ($lang: $reason), and can be pressed again', async ({ reason, shown, lang }) => {
    installImageHost({ [URL_OF]: { failure: lead + reason } });
    const root = drawn(`![p](${URL_OF})`, lang);
    fireEvent.click(within(root).getByRole('button'));
    const alert = await within(root).findByRole('alert');
    expect(alert.textContent).toBe(shown);
    expect(cards(root)[0].dataset.state).toBe('failed');
    expect(sources(root)).toEqual([]);
    expect(within(root).getByRole('button').getAttribute('aria-busy')).toBe('false');
  });

  it('loads on a second press after a failure', async () => {
    const answers: Record<string, { failure: string } | { dataUrl: string }> = { [URL_OF]: { failure: `${lead}it did not arrive within 20 seconds` } };
    const images = installImageHost(answers);
    const root = drawn(`![p](${URL_OF})`);
    fireEvent.click(loadButtons(root)[0]);
    await within(root).findByRole('alert');
    answers[URL_OF] = { dataUrl: PIXEL };
    fireEvent.click(loadButtons(root)[0]);
    await waitFor(() => expect(sources(root)).toEqual([PIXEL]));
    expect(images.asked()).toEqual([URL_OF, URL_OF]);
  });

  it('outside the desktop application says so instead of loading', async () => {
    const root = drawn(`![p](${URL_OF})`);
    fireEvent.click(loadButtons(root)[0]);
    expect((await within(root).findByRole('alert')).textContent).toBe(
      'The image could not be loaded: fetchImage is not available outside the Loomi runtime. Please launch the native app.',
    );
  });
});

describe('an image of our own', () => {
  it.each([
    { markdown: '![logo](/logo.png)', src: '/logo.png' },
    { markdown: '![logo](icons/logo.png)', src: 'icons/logo.png' },
    { markdown: '![logo](./logo.png "Logo")', src: './logo.png' },
  ])('is drawn at once: $markdown', ({ markdown, src }) => {
    const root = drawn(markdown);
    expect(sources(root)).toEqual([src]);
    expect(loadButtons(root)).toEqual([]);
  });
});

describe('where a link in a reply leads', () => {
  it.each([
    { href: '#user-content-fn-1', target: 'in_page' },
    { href: '#', target: 'in_page' },
    { href: 'https://example.com/a', target: 'away' },
    { href: 'http://example.com', target: 'away' },
    { href: 'mailto:me@example.com', target: 'away' },
    { href: '/index.html', target: 'inert' },
    { href: 'companion.html', target: 'inert' },
    { href: './x', target: 'inert' },
    { href: '../x', target: 'inert' },
    { href: '?q=1', target: 'inert' },
    { href: '', target: 'inert' },
    { href: '//example.com/x', target: 'inert' },
    { href: ' \t/index.html', target: 'inert' },
    { href: 'loomi://localhost/index.html', target: 'inert' },
  ])('$href is $target', ({ href, target }) => {
    expect(linkTarget(href, PAGE)).toBe(target);
  });

  it('an address with a scheme that still resolves to our own page leads nowhere', () => {
    const page = 'http://localhost:5173/index.html';
    expect(linkTarget('http:companion.html', page)).toBe('inert');
    expect(linkTarget('http://localhost:5173/index.html', page)).toBe('inert');
    expect(linkTarget('https://localhost:5173/index.html', page)).toBe('away');
  });
});

describe('a link in a reply', () => {
  it.each([
    '[back home](/index.html)',
    '[back home](companion.html)',
    '[back home](./x)',
    '[back home](../x)',
    '[back home](?q=1)',
    '[back home](<>)',
    '[back home](//example.com/x)',
    '[back home](loomi://localhost/index.html)',
    '[back home][r]\n\n[r]: /index.html',
  ])('into our own page is its text alone: %s', (markdown) => {
    const root = drawn(markdown);
    expect(root.querySelectorAll('a[href]')).toHaveLength(0);
    expect(root.textContent?.trim()).toBe('back home');
  });

  it('to elsewhere, or within the page, stays a link', () => {
    const root = drawn('[site](https://example.com/a), <mailto:me@example.com>, www.example.com and a claim[^1].\n\n[^1]: The source.');
    const hrefs = Array.from(root.querySelectorAll('a')).map((link) => link.getAttribute('href'));
    expect(hrefs.slice(0, 4)).toEqual(['https://example.com/a', 'mailto:me@example.com', 'http://www.example.com', '#user-content-fn-1']);
    expect(root.querySelector('#user-content-fn-1')?.textContent).toContain('The source.');
    const back = root.querySelector<HTMLAnchorElement>('a[data-footnote-backref]');
    expect(back?.getAttribute('href')).toBe('#user-content-fnref-1');
    expect(root.querySelector('#user-content-fnref-1')).toBe(root.querySelector('sup a'));
  });
});
