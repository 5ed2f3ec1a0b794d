// Hostile drawings made by the tests, the same as tests/hostile_pictures_test.cpp makes for the
// desktop, each at the edge of a limit or past it: the page must say of each what the tool says.
const svg = (body) =>
  '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="44" height="44">' + body + '</svg>';

// Exactly `total` elements once every <use> is expanded: the root, a group of ten (a <defs>
// around it), as many copies of the group as fit, each 11 with its <use>, then rectangles.
export function copies(total) {
  const uses = Math.floor((total - 12) / 11), rest = (total - 12) % 11;
  return svg('<defs><g id="a">' + '<rect width="4" height="4"/>'.repeat(9) + '</g></defs>' + '<use href="#a"/>'.repeat(uses) + '<rect/>'.repeat(rest));
}

// `depth` deep once its <use>s are expanded: thirty groups that each copy the one before, two
// levels a group, beside a first group of depth - 62 levels.
export function copiesOfCopies(depth) {
  const first = depth - 62;
  let body = '<g id="l0">' + '<g>'.repeat(first - 1) + '<rect width="4" height="4"/>' + '</g>'.repeat(first);
  for (let level = 1; level <= 30; ++level) body += `<g id="l${level}"><use href="#l${level - 1}"/></g>`;
  return svg(body);
}

export const nested = (depth) => svg('<g>'.repeat(depth - 2) + '<rect width="4" height="4"/>' + '</g>'.repeat(depth - 2));

// Text in `count` font families, one a <tspan>.
export function families(count) {
  let spans = '';
  for (let i = 0; i < count; ++i) spans += `<tspan ${i % 2 ? `font-family="Face ${i}"` : `style="font-family: 'Face ${i}'"`}>x</tspan>`;
  return svg(`<text y="20" font-family="face 1">${spans}</text>`);
}

// An entity of `characters` made of one of half as many, used `uses` times.
export const entity = (characters, uses) =>
  `<!DOCTYPE svg [<!ENTITY h "${'x'.repeat(characters >> 1)}"><!ENTITY e "&h;&h;${'y'.repeat(characters % 2)}">]>` + svg('<desc>' + '&e;'.repeat(uses) + '</desc>');

// Ten times the one before, `levels` of them, the last used once.
export function entities(levels) {
  let subset = '<!ENTITY e0 "0123456789">';
  for (let level = 1; level < levels; ++level) subset += `<!ENTITY e${level} "${`&e${level - 1};`.repeat(10)}">`;
  return `<?xml version="1.0"?><!DOCTYPE svg [${subset}]>` + svg(`<desc>&e${levels - 1};</desc>`);
}

// As drawing programs export drawings: the namespaces as entities.
export const namespaces =
  '<?xml version="1.0"?>\n<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [\n' +
  '\t<!ENTITY ns_extend "http://ns.adobe.com/Extensibility/1.0/">\n\t<!ENTITY ns_svg "http://www.w3.org/2000/svg">\n' +
  '\t<!ENTITY ns_xlink "http://www.w3.org/1999/xlink">\n]>\n' +
  '<svg xmlns:x="&ns_extend;" xmlns="&ns_svg;" xmlns:xlink="&ns_xlink;" width="44" height="44"><rect width="40" height="40" fill="#08f"/></svg>\n';

// [file name, text or bytes]: each taken or refused alike by the page and the tool.
export function hostileDrawings() {
  const mostUses = Math.floor((1024 * 1024 - entity(4096, 0).length) / 4096);
  let bomb = '<g id="c0"><rect width="4" height="4"/></g>';
  for (let level = 1; level <= 5; ++level) bomb += `<g id="c${level}">` + `<use href="#c${level - 1}"/>`.repeat(10) + '</g>';
  return [
    ['copies-20000.svg', copies(20000)],
    ['copies-20001.svg', copies(20001)],
    ['copies-of-copies.svg', svg(bomb)],
    ['deep-64.svg', copiesOfCopies(64)],
    ['deep-65.svg', copiesOfCopies(65)],
    ['nested-64.svg', nested(64)],
    ['nested-65.svg', nested(65)],
    ['nested-5000.svg', nested(5000)],
    ['namespaces.svg', namespaces],
    ['entity-4096.svg', entity(4096, 1)],
    ['entity-4097.svg', entity(4097, 1)],
    ['entities-1m.svg', entity(4096, mostUses)],
    ['entities-over-1m.svg', entity(4096, mostUses + 1)],
    ['entities-10g.svg', entities(10)],
    ['parameter.svg', `<!DOCTYPE svg [<!ENTITY % p "<!ENTITY e 'x'>"> %p;]>` + svg('<rect/>')],
    ['hidden-url.svg', '<!DOCTYPE svg [<!ENTITY u "url(other.svg#p)">]>' + svg('<rect fill="&u;"/>')],
    ['escaped.svg', svg('<style>rect { fill: u\\72l(other.svg#p) }</style><rect/>')],
    ['after-child.svg', svg('<style>rect { }<g/>rect { fill: url(other.svg#p) }</style><rect/>')],
    ['set.svg', svg('<image width="44" height="44"><set attributeName="href" to="secret.png"/></image>')],
    ['animate.svg', svg('<image width="44" height="44"><animate attributeName="xlink:href" dur="1s" values="data:,;#secret.png"/></image>')],
    ['foreign.svg', svg('<foreignObject width="44" height="44"><p xmlns="http://www.w3.org/1999/xhtml">x</p></foreignObject>')],
    ['hash.svg', svg('<image width="44" height="44" href="#secret.png"/>')],
    ['families-8.svg', families(8)],
    ['families-9.svg', families(9)],
    // Damaged, in the core's words on every engine and the desktop, damage told first.
    ['damaged-mismatch.svg', svg('\n<g>\n<rect/>\n')],
    ['damaged-prefix.svg', '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><image x:href="data:,"/></svg>'],
    ['damaged-entity.svg', svg('<text>AT&T</text>')],
    ['damaged-twice.svg', svg('<rect width="4" width="5"/>')],
    ['damaged-after-refusal.svg', svg('<foreignObject/><g>')],
    ['damaged-character.svg', svg('\n<text>\x01</text>')],
    ['damaged-utf8.svg', Buffer.from(svg('\n<text>\u00e9</text>'), 'latin1')],
    // Latin-1 is refused whatever the drawing declares: the browser would fail to draw it.
    ['latin1.svg', Buffer.from('<?xml version="1.0" encoding="ISO-8859-1"?>' + svg('<title>\u00e9</title><rect width="4" height="4"/>'), 'latin1')],
  ];
}
