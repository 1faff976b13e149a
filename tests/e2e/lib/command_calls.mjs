// Counts, in the page, the native commands it calls: per command name, how many
// calls it sent, how many were answered, and each call's arguments. Only calls
// made after the counter is installed are counted; a new document has none.
//
//   await countCommandCalls(app);
//   ... the page works ...
//   const { asked, answered, args } = await commandCalls(app, "reports_active");
//   await untilAnswered(app, "reports_active", 2, 30000);

const COUNT_CALLS = `
  if (!window.__commandCalls) {
    window.__commandCalls = {};
    const prefix = "ipc://localhost/";
    const original = window.fetch;
    window.fetch = (url, init) => {
      if (!String(url).startsWith(prefix)) return original(url, init);
      const name = decodeURIComponent(String(url).slice(prefix.length));
      const calls = (window.__commandCalls[name] ??= { asked: 0, answered: 0, args: [] });
      calls.asked += 1;
      calls.args.push(init?.body ? JSON.parse(init.body) : {});
      return original(url, init).finally(() => (calls.answered += 1));
    };
  }
  return true;`;

export const countCommandCalls = (app) => app.execute(COUNT_CALLS);

// The counts of one command; fails when the page has no counter (a new document).
export async function commandCalls(app, name) {
  const calls = await app.execute(
    `const counter = window.__commandCalls;
     return counter ? (counter[arguments[0]] ?? { asked: 0, answered: 0, args: [] }) : null;`,
    [name],
  );
  if (!calls) throw new Error("the page has no command counter: was it loaded again?");
  return calls;
}

// Waits until `count` calls of `name` have been answered.
export const untilAnswered = (app, name, count, ms) =>
  app.waitFor(`return (window.__commandCalls?.[${JSON.stringify(name)}]?.answered ?? 0) >= ${count}`, ms);
