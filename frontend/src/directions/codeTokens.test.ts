import { describe, expect, it } from 'vitest';
import { codePieces, isolateCodeWords } from './codeTokens';

/** The text with each code-like word written as [word]. */
const marked = (text: string) => codePieces(text).map((piece) => (piece.code ? `[${piece.text}]` : piece.text)).join('');

describe('code-like words in running text', () => {
  it.each([
    ['ما هو C++؟', 'ما هو [C++]؟'],
    ['C# أم F#', '[C#] أم [F#]'],
    ['تطبيق .NET جديد', 'تطبيق [.NET] جديد'],
    ['استخدم std::move هنا', 'استخدم [std::move] هنا'],
    ['شغّل node.js.', 'شغّل [node.js].'],
    ['افتح src/main.cpp ثم /usr/bin/env', 'افتح [src/main.cpp] ثم [/usr/bin/env]'],
    ['الإصدار "v1.2.3"', 'الإصدار "[v1.2.3]"'],
    ['Why does i++ fail, in g++?', 'Why does [i++] fail, in [g++]?'],
    ['Note: a well-known end.', 'Note: a well-known end.'],
    ['مرحبا بالعالم، كيف حالك؟', 'مرحبا بالعالم، كيف حالك؟'],
    ['', ''],
  ])('%s', (text, expected) => {
    expect(marked(text)).toBe(expected);
    expect(codePieces(text).map((piece) => piece.text).join('')).toBe(text);
  });

  it('marks them with isolate characters where only a string can be given', () => {
    expect(isolateCodeWords('دليل C++ و v1.2')).toBe('دليل \u2066C++\u2069 و \u2066v1.2\u2069');
    expect(isolateCodeWords('كلمات عادية')).toBe('كلمات عادية');
  });
});
