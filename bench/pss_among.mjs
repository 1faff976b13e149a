// PSS counted among a set of processes only: each resident page's size is
// split between those of the processes that map it, as PSS splits it between
// every process on the machine. Other programs that happen to map the same
// libraries (on a shared machine, other WebKit programs come and go between
// runs) then no longer move the figure: it is the PSS the processes would
// have with nothing else running. Reads /proc/<pid>/pagemap: needs root.
import { closeSync, openSync, readFileSync, readSync } from "node:fs";

const PAGE = 4096;
const CHUNK = 1 << 16; // pagemap entries read at a time

// Without CAP_SYS_ADMIN the kernel reads every frame number as 0.
class HiddenFrames extends Error {
  constructor() {
    super("the kernel hides page frame numbers: measure as root");
  }
}

// The page frames resident in one process, each once.
function frames(pid) {
  const found = new Set();
  const fd = openSync(`/proc/${pid}/pagemap`, "r");
  const buffer = Buffer.alloc(CHUNK * 8);
  const words = new Uint32Array(buffer.buffer, buffer.byteOffset, CHUNK * 2);
  try {
    for (const line of readFileSync(`/proc/${pid}/maps`, "utf8").split("\n")) {
      const range = line.match(/^([0-9a-f]+)-([0-9a-f]+) /);
      if (!range) continue;
      const [first, end] = [parseInt(range[1], 16) / PAGE, parseInt(range[2], 16) / PAGE];
      for (let page = first; page < end; page += CHUNK) {
        const count = Math.min(CHUNK, end - page);
        const bytes = readSync(fd, buffer, 0, count * 8, BigInt(page) * 8n);
        for (let i = 0; i < bytes / 8; i++) {
          const high = words[2 * i + 1];
          // Bit 63: present; bits 0-54: the frame number.
          if (!(high & 0x80000000)) continue;
          const frame = (high & 0x7fffff) * 2 ** 32 + words[2 * i];
          if (frame === 0) throw new HiddenFrames();
          found.add(frame);
        }
      }
    }
  } finally {
    closeSync(fd);
  }
  return found;
}

// KiB per process, in the order given.
export function pssAmong(pids) {
  const each = pids.map((pid) => {
    try {
      return frames(pid);
    } catch (error) {
      if (error instanceof HiddenFrames) throw error;
      return new Set(); // the process has gone
    }
  });
  const mappers = new Map();
  for (const set of each) for (const frame of set) mappers.set(frame, (mappers.get(frame) ?? 0) + 1);
  return each.map((set) => {
    let pages = 0;
    for (const frame of set) pages += 1 / mappers.get(frame);
    return Math.round((pages * PAGE) / 1024);
  });
}
