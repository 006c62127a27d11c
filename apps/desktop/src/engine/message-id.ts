// Message ids chosen here, in the engine's own form, so a prompt sent twice is one message: "msg_",
// the time in milliseconds times 4096 plus a counter as 12 hex digits (48 bits: ids sort by
// creation time, as the engine orders a session's messages), then 14 random base-62 characters.
const BASE62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

let lastTime = 0;
let counter = 0;

export function newMessageId(now: number = Date.now(), random: () => number = Math.random): string {
  if (now !== lastTime) {
    lastTime = now;
    counter = 0;
  }
  counter++;
  const stamp = (BigInt(now) * 4096n + BigInt(counter)) & 0xffffffffffffn;
  let tail = "";
  for (let i = 0; i < 14; i++) tail += BASE62[Math.floor(random() * 62)];
  return "msg_" + stamp.toString(16).padStart(12, "0") + tail;
}
