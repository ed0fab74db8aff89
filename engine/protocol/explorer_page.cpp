// The explorer page's markup, style and script. Values from personality files reach
// the page only as escaped JSON strings or escaped HTML text, and the script puts
// them into the document as text, never as markup.
#include "explorer.h"

namespace zel {

namespace {

const char* const PageHead = R"HTML(<!DOCTYPE html>
<html lang="it">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>ZEL 26.7e - Personality Explorer</title>
<style>
  :root { --bg: #12121f; --panel: #1a1a2e; --card: #22223d; --line: #2f2f55; --text: #e8e8f0;
          --muted: #a0a0b8; --accent: #e94560; }
  * { box-sizing: border-box; }
  body { margin: 0; font-family: "Segoe UI", "DejaVu Sans", Arial, sans-serif; background: var(--bg); color: var(--text); }
  header { padding: 18px 28px; background: var(--panel); border-bottom: 3px solid var(--accent); }
  header h1 { margin: 0 0 4px 0; font-size: 1.6em; color: var(--accent); }
  header p { margin: 0; color: var(--muted); }
  .layout { display: flex; min-height: calc(100vh - 90px); }
  #sidebar { width: 300px; flex-shrink: 0; background: var(--panel); border-right: 1px solid var(--line);
             overflow-y: auto; max-height: calc(100vh - 90px); }
  .item { padding: 10px 18px; border-bottom: 1px solid var(--line); cursor: pointer; }
  .item:hover { background: #2a2a4e; }
  .item.active { background: #2a2a4e; border-left: 4px solid var(--accent); }
  .item .name { font-weight: bold; overflow-wrap: anywhere; }
  .item .elo { color: var(--muted); font-size: 0.9em; }
  #main { flex: 1; padding: 28px; }
  .empty { text-align: center; color: var(--muted); margin-top: 80px; }
  .card { background: var(--card); border-radius: 10px; padding: 24px; border: 1px solid var(--line); }
  .card h2 { margin-top: 0; color: var(--accent); overflow-wrap: anywhere; }
  .meta { color: var(--muted); margin-bottom: 12px; }
  .meta span { margin-right: 24px; }
  .badge { display: inline-block; background: var(--accent); color: #fff; border-radius: 14px; padding: 4px 14px;
           font-weight: bold; margin-bottom: 16px; }
  .desc { margin: 10px 0; line-height: 1.45; }
  button { background: #2a2a4e; color: var(--text); border: 1px solid var(--accent); border-radius: 6px;
           padding: 9px 16px; cursor: pointer; font-size: 1em; margin-top: 12px; }
  button:hover { background: var(--accent); }
  .params h3 { margin-bottom: 8px; }
  .grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(260px, 1fr)); gap: 6px; }
  .param { background: var(--panel); border-radius: 6px; padding: 6px 10px; display: flex; justify-content: space-between;
           gap: 10px; overflow-wrap: anywhere; }
  .param .key { color: var(--muted); }
  @media (max-width: 768px) {
    .layout { flex-direction: column; }
    #sidebar { width: 100%; max-height: 40vh; border-right: none; border-bottom: 1px solid var(--line); }
    #main { padding: 14px; }
  }
</style>
</head>
<body>
<header>
  <h1>♟ ZEL 26.7e Personality Explorer</h1>
  <p>Automatic list of personalities found in the 'personality/' directory</p>
</header>
<div class="layout">
<nav id="sidebar">
)HTML";

// Closes the sidebar, adds the placeholder view and opens the script. The text breaks off after
// `const personalities = `, so the JSON array must be the very next thing appended, and PageTail
// starts with the semicolon that ends the statement. The hidden file input stands outside <main>
// because selectPersonality replaces all children of <main>; inside it, the input would vanish at
// the first selection and the load button would find no element to click.
const char* const PageMiddle = R"HTML(</nav>
<main id="main">
  <div class="empty">
    <h2>👈 Select a personality</h2>
    <p>Click a name in the list on the left to view its details.</p>
  </div>
</main>
</div>
<input type="file" id="eprFile" accept=".epr" style="display:none">
<script>
const personalities = )HTML";

// Entries are addressed by array position, so loadEprText appends an unlisted file at the end and
// earlier indexes stay valid. Files are matched to entries by id, ignoring case. An empty or
// absent live value falls back to the catalog's. A quoted value may span lines: `"Calm` followed
// by `player"` becomes `Calm player`, and the inner loop advances the shared `i` so continuation
// lines are not parsed as keys. Clearing the input's value after a choice lets the same file be
// picked again, since browsers send no change event for an unchanged selection.
const char* const PageTail = R"HTML(;

// Shows entry i in the main view; `live` (optional) holds the values read from a file.
function selectPersonality(i, live) {
  const p = personalities[i];
  if (!p) return;
  document.querySelectorAll('#sidebar .item').forEach(function (el) {
    el.classList.toggle('active', Number(el.dataset.index) === i);
  });
  const make = function (tag, cls, text) {
    const el = document.createElement(tag);
    if (cls) el.className = cls;
    if (text !== undefined) el.textContent = text;
    return el;
  };
  const value = function (key, fallback) {
    return live && live.has(key) && live.get(key) !== '' ? live.get(key) : fallback;
  };
  const card = make('div', 'card');
  card.appendChild(make('h2', null, value('Name', p.name)));
  const meta = make('div', 'meta');
  meta.appendChild(make('span', null, 'Country: ' + value('Country', '\u2014')));
  meta.appendChild(make('span', null, 'Resign threshold: ' + value('Resign', '\u2014')));
  card.appendChild(meta);
  card.appendChild(make('div', 'badge', '\u2B50 Target Elo: ' + value('Elo', p.elo)));
  card.appendChild(make('p', 'desc', '\uD83C\uDDEC\uD83C\uDDE7 ' + value('Description', p.desc)));
  card.appendChild(make('p', 'desc', '\uD83C\uDDEE\uD83C\uDDF9 ' + value('Description_IT', p.desc_it)));
  const button = make('button', null, '\uD83D\uDCC2 Load an .epr file to view live parameters');
  button.id = 'loadButton';
  button.onclick = function () { document.getElementById('eprFile').click(); };
  card.appendChild(button);
  if (live) {
    const params = make('div', 'params');
    params.appendChild(make('h3', null, '\uD83D\uDCCA Live parameters from file:'));
    const grid = make('div', 'grid');
    live.forEach(function (v, k) {
      const row = make('div', 'param');
      row.appendChild(make('span', 'key', k));
      row.appendChild(make('span', 'value', v));
      grid.appendChild(row);
    });
    params.appendChild(grid);
    card.appendChild(params);
  }
  const main = document.getElementById('main');
  main.replaceChildren(card);
}

// Reads a personality file's text (named `fileName`) and shows its live values.
function loadEprText(fileName, text) {
  const kept = ['Name', 'Elo', 'Description', 'Description_IT', 'Country', 'Resign', 'ThinkingPace',
                'MinimumReflection', 'WillToWin', 'BookDepth', 'BookVariety'];
  const live = new Map();
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i].trim();
    if (!line || line[0] === '#' || line[0] === '[') continue;
    const eq = line.indexOf('=');
    if (eq < 0) continue;
    const key = line.slice(0, eq).trim();
    let v = line.slice(eq + 1).trim();
    if (v.startsWith('"')) {
      if (v.length >= 2 && v.endsWith('"')) {
        v = v.slice(1, -1);
      } else {
        const parts = [v.slice(1)];
        while (++i < lines.length) {
          const next = lines[i].trim();
          if (next.endsWith('"')) { parts.push(next.slice(0, -1)); break; }
          parts.push(next);
        }
        v = parts.join(' ');
      }
    }
    if (kept.indexOf(key) >= 0 || key.startsWith('ZEL_')) live.set(key, v);
  }
  const id = fileName.replace(/\.epr$/i, '');
  let index = personalities.findIndex(function (p) { return p.id.toLowerCase() === id.toLowerCase(); });
  if (index < 0) {
    alert('The file "' + fileName + '" is not in the list: it has been added until this page is closed. ' +
          'To refresh the list for good, close the explorer and press "Explore Personalities" in the engine again.');
    personalities.push({ id: id, name: live.get('Name') || id, elo: live.get('Elo') || '?',
                         desc: live.get('Description') || 'No description',
                         desc_it: live.get('Description_IT') || 'Nessuna descrizione' });
    index = personalities.length - 1;
    const item = document.createElement('div');
    item.className = 'item';
    item.dataset.index = String(index);
    item.onclick = function () { selectPersonality(index); };
    const name = document.createElement('div');
    name.className = 'name';
    name.textContent = personalities[index].name;
    const elo = document.createElement('div');
    elo.className = 'elo';
    elo.textContent = 'Elo ' + personalities[index].elo;
    item.appendChild(name);
    item.appendChild(elo);
    document.getElementById('sidebar').appendChild(item);
  }
  selectPersonality(index, live);
}

document.getElementById('eprFile').addEventListener('change', function (event) {
  const file = event.target.files[0];
  if (!file) return;
  const reader = new FileReader();
  reader.onload = function () { loadEprText(file.name, String(reader.result)); };
  reader.readAsText(file, 'UTF-8');
  event.target.value = '';
});
</script>
</body>
</html>
)HTML";

// Writes the catalog as an array in the order received, which must be the order of the sidebar
// items. An empty catalog gives an opening and a closing bracket with a line break between, still
// a valid array, so the script runs and files can be loaded by hand.
std::string catalog_json(const std::vector<CatalogEntry>& catalog) {
    std::string out = "[\n";
    for (size_t i = 0; i < catalog.size(); ++i) {
        const CatalogEntry& e = catalog[i];
        out += "  {\n";
        // The five keys are the property names the script reads (p.id, p.name and so on), so they
        // change together. Elo is written as a string too, because it may hold "?" or other text.
        out += "    \"id\": " + json_string(e.id) + ",\n";
        out += "    \"name\": " + json_string(e.name) + ",\n";
        out += "    \"elo\": " + json_string(e.elo) + ",\n";
        out += "    \"desc\": " + json_string(e.desc) + ",\n";
        out += "    \"desc_it\": " + json_string(e.desc_it) + "\n";
        // JSON allows no comma after the last element: with two entries the first ends in `},` and
        // the second in `}`.
        out += i + 1 < catalog.size() ? "  },\n" : "  }\n";
    }
    return out + "]";
}

}  // namespace

// Joins the parts in the one order that yields a well-formed page: head, sidebar items, middle,
// JSON array, tail. The caller gets the whole page as one string and nothing is written here.
std::string explorer_page(const std::vector<CatalogEntry>& catalog) {
    std::string page = PageHead;
    for (size_t i = 0; i < catalog.size(); ++i) {
        // The same number goes into data-index, which the script compares to mark the active item,
        // and into the onclick call, which picks the array entry. The third item, for instance,
        // carries 2 in both and shows personalities[2].
        const std::string index = std::to_string(i);
        page += "  <div class=\"item\" data-index=\"" + index + "\" onclick=\"selectPersonality(" + index +
                ")\"><div class=\"name\">" + html_escape(catalog[i].name) + "</div><div class=\"elo\">Elo " +
                html_escape(catalog[i].elo) + "</div></div>\n";
    }
    page += PageMiddle;
    // Text inside a <script> element is not entity-decoded, so these values need json_string;
    // html_escape here would show `&amp;` to the reader wherever a name holds an ampersand.
    page += catalog_json(catalog);
    page += PageTail;
    return page;
}

}  // namespace zel
