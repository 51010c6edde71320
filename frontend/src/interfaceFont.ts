// The interface font ships inside the application and arrives within a few milliseconds. Laying
// the first screen out before it is there makes every text style look through the fallback
// families of the font list on the system first (WebKit asks fontconfig once per family and
// style, about 80 ms before the first frame here), and shows the text in a fallback face for a
// moment. So the first render waits for it — but never long, and not at all if it fails.

export const INTERFACE_FONT = '"Nunito Variable"';
export const FONT_WAIT_LIMIT_MS = 300;

export function whenInterfaceFontReady(fonts: FontFaceSet | undefined): Promise<void> {
  if (!fonts) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, FONT_WAIT_LIMIT_MS);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    fonts.load(`16px ${INTERFACE_FONT}`).then(done, done);
  });
}
