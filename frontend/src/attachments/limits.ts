// How much a prompt may carry in attached files. A reply needs room in the model's context too,
// so a file is meant to be a source file or a log excerpt, not a whole repository.

export const FILE_LIMIT_BYTES = 200 * 1024;
export const TOTAL_LIMIT_BYTES = 1024 * 1024;
/** Bytes that are not UTF-8 a text file may hold (a stray Latin-1 letter) before it counts as binary. */
export const INVALID_SHARE_ALLOWED = 0.01;
