// Running text with its code-like words drawn left to right in their own isolates, so a
// right-to-left sentence about C++ still shows "C++".
import { Fragment } from 'react';
import { codePieces } from './codeTokens';

export function CodeIsolated({ text }: { text: string }) {
  const pieces = codePieces(text);
  if (pieces.length === 1 && !pieces[0].code) return <>{text}</>;
  return (
    <>
      {pieces.map((piece, index) =>
        piece.code ? (
          <bdi key={index} dir="ltr">
            {piece.text}
          </bdi>
        ) : (
          <Fragment key={index}>{piece.text}</Fragment>
        ),
      )}
    </>
  );
}
