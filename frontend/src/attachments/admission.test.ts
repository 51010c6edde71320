import { describe, expect, it } from 'vitest';
import { admit, type Attachment, type Offered } from './admission';
import { fencedFile, fenceFor, languageOfFile, messageWithFiles } from './fencedFile';
import { FILE_LIMIT_BYTES, TOTAL_LIMIT_BYTES } from './limits';

const utf8 = (text: string) => new TextEncoder().encode(text);

function offered(name: string, bytes: Uint8Array, reads: string[] = []): Offered {
  return {
    name,
    size: bytes.length,
    read: async () => {
      reads.push(name);
      return bytes;
    },
  };
}

/** `count` bytes of printable text. */
const textOf = (count: number) => utf8('x'.repeat(count));

/** Text of `count` bytes, `invalid` of them stray Latin-1 bytes that are not UTF-8. */
function withStrayBytes(count: number, invalid: number): Uint8Array {
  const bytes = textOf(count);
  for (let i = 0; i < invalid; i += 1) bytes[i * 7] = 0xe9; // "é" in Latin-1, alone
  return bytes;
}

const attached = (size: number): Attachment => ({ id: 'earlier', name: 'earlier.txt', size, text: 'x'.repeat(size) });

describe('which offered files are attached', () => {
  it.each([
    { what: 'a source file', file: utf8('print("hi")\n'), attachedBefore: 0, reason: null },
    { what: 'UTF-8 beyond ASCII', file: utf8('# Grüße, 你好, مرحبا\n'), attachedBefore: 0, reason: null },
    { what: 'a NUL byte', file: utf8('text\0more text'), attachedBefore: 0, reason: 'binary' },
    { what: 'a PNG header', file: new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d]), attachedBefore: 0, reason: 'binary' },
    { what: '1% stray bytes', file: withStrayBytes(1000, 10), attachedBefore: 0, reason: null },
    { what: 'over 1% stray bytes', file: withStrayBytes(1000, 11), attachedBefore: 0, reason: 'binary' },
    { what: 'an encoded surrogate', file: new Uint8Array([0x61, 0xed, 0xa0, 0x80]), attachedBefore: 0, reason: 'binary' },
    { what: 'an empty file', file: new Uint8Array(), attachedBefore: 0, reason: 'empty' },
    { what: 'only blank lines', file: utf8('\n  \n\t\n'), attachedBefore: 0, reason: 'empty' },
    { what: 'exactly the file limit', file: textOf(FILE_LIMIT_BYTES), attachedBefore: 0, reason: null },
    { what: 'one byte over the file limit', file: textOf(FILE_LIMIT_BYTES + 1), attachedBefore: 0, reason: 'tooLarge' },
    { what: 'filling the total exactly', file: textOf(1000), attachedBefore: TOTAL_LIMIT_BYTES - 1000, reason: null },
    { what: 'one byte past the total', file: textOf(1001), attachedBefore: TOTAL_LIMIT_BYTES - 1000, reason: 'totalTooLarge' },
  ])('$what: $reason', async ({ file, attachedBefore, reason }) => {
    const before = attachedBefore > 0 ? [attached(attachedBefore)] : [];
    const result = await admit(before, [offered('file.txt', file)]);
    if (reason === null) {
      expect(result.problems).toEqual([]);
      expect(result.added).toHaveLength(1);
      expect(result.added[0]).toMatchObject({ name: 'file.txt', size: file.length });
    } else {
      expect(result.added).toEqual([]);
      expect(result.problems).toEqual([{ name: 'file.txt', reason }]);
    }
  });

  it('reads no file the limits already refuse, and counts each admitted file against the total', async () => {
    const reads: string[] = [];
    const big = { name: 'huge.log', size: 50 * 1024 * 1024, read: () => Promise.reject(new Error('must not be read')) };
    // 300 KiB left: a.txt takes half of it, so b.txt no longer fits, and the small c.txt still does.
    const result = await admit(
      [attached(TOTAL_LIMIT_BYTES - 300 * 1024)],
      [big, offered('a.txt', textOf(150 * 1024), reads), offered('b.txt', textOf(160 * 1024), reads), offered('c.txt', textOf(100), reads)],
    );
    expect(result.added.map((file) => file.name)).toEqual(['a.txt', 'c.txt']);
    expect(result.problems).toEqual([
      { name: 'huge.log', reason: 'tooLarge' },
      { name: 'b.txt', reason: 'totalTooLarge' },
    ]);
    expect(reads).toEqual(['a.txt', 'c.txt']);
  });

  it('names a file it could not read', async () => {
    const result = await admit([], [{ name: 'gone.txt', size: 3, read: () => Promise.reject(new Error('ENOENT')) }]);
    expect(result).toEqual({ added: [], problems: [{ name: 'gone.txt', reason: 'unreadable' }] });
  });
});

describe('a file in the message', () => {
  it.each([
    { name: 'main.py', language: 'python' },
    { name: 'App.TSX', language: 'tsx' },
    { name: 'lib.rs', language: 'rust' },
    { name: 'build.sh', language: 'bash' },
    { name: 'widget.hpp', language: 'cpp' },
    { name: 'config.yml', language: 'yaml' },
    { name: 'Dockerfile', language: 'dockerfile' },
    { name: 'CMakeLists.txt', language: 'cmake' },
    { name: 'notes.txt', language: '' },
    { name: 'README', language: '' },
    { name: '.bashrc', language: '' },
    { name: 'archive.tar.gz', language: '' },
  ])('$name is fenced as "$language"', ({ name, language }) => {
    expect(languageOfFile(name)).toBe(language);
    expect(fencedFile(name, 'x\n').split('\n').slice(0, 2)).toEqual([name, '```' + language]);
  });

  it.each([
    { what: 'no backticks', text: 'a = 1', fence: '```' },
    { what: 'inline code', text: 'a `b` c', fence: '```' },
    { what: 'a fence of its own', text: '```js\nx\n```', fence: '````' },
    { what: 'a longer fence', text: 'intro\n`````\nx\n`````\n', fence: '``````' },
  ])('$what: fenced with $fence', ({ text, fence }) => {
    expect(fenceFor(text)).toBe(fence);
    const block = fencedFile('doc.md', text);
    const lines = block.split('\n');
    expect(lines[1]).toBe(`${fence}markdown`);
    expect(lines.at(-1)).toBe(fence);
    // The content comes back whole between the fences, and no line of it could close the fence.
    expect(lines.slice(2, -1).join('\n')).toBe(text.replace(/\n$/, ''));
    expect(lines.slice(2, -1).some((line) => line.trim().startsWith(fence))).toBe(false);
  });

  it('follows the prompt, files in the order attached; the prompt alone when nothing is attached', () => {
    const files = [
      { name: 'a.py', text: 'print(1)\n' },
      { name: 'b.ts', text: 'let b = 2;' },
    ];
    expect(messageWithFiles('  Why does this fail?\n', files)).toBe(
      'Why does this fail?\n\na.py\n```python\nprint(1)\n```\n\nb.ts\n```typescript\nlet b = 2;\n```',
    );
    expect(messageWithFiles('', files.slice(0, 1))).toBe('a.py\n```python\nprint(1)\n```');
    expect(messageWithFiles(' as typed ', [])).toBe(' as typed ');
  });
});
