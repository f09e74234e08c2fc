-- Layout of the typeset manual: code blocks a size smaller than the text, so that
-- script lines of up to about a hundred characters fit the page.
function CodeBlock(block)
  if FORMAT ~= "ms" then
    return nil
  end
  return {
    pandoc.RawBlock("ms", ".nr PS 8\n.nr VS 10"),
    block,
    pandoc.RawBlock("ms", ".nr PS 10\n.nr VS 12"),
  }
end

-- An apostrophe is set right after the letter before it: groff would kern it
-- away from some letters (Palatino's "r’" pair moves it 0.074 em to the right,
-- and a PDF reader's text shows "browser ’s"); "\&" between them stops the
-- kerning of that pair only.
function Str(el)
  if FORMAT ~= "ms" or not el.text:find("’", 1, true) then
    return nil
  end
  local out = {}
  local rest = el.text
  while true do
    local from, to = rest:find("’", 1, true)
    if not from then
      break
    end
    if from > 1 then
      out[#out + 1] = pandoc.Str(rest:sub(1, from - 1))
    end
    out[#out + 1] = pandoc.RawInline("ms", "\\&")
    out[#out + 1] = pandoc.Str("’")
    rest = rest:sub(to + 1)
  end
  if #rest > 0 then
    out[#out + 1] = pandoc.Str(rest)
  end
  return out
end

-- The ms writer sets a definition's term in bold itself, so bold text in the
-- term would switch back to roman: its words are taken out of the bold.
function DefinitionList(list)
  if FORMAT ~= "ms" then
    return nil
  end
  for _, item in ipairs(list.content) do
    item[1] = pandoc.walk_inline(pandoc.Span(item[1]), {
      Strong = function(strong)
        return strong.content
      end,
    }).content
  end
  return list
end

-- Pictures: the chapters name pictures/NAME.png alone in a paragraph; groff
-- places EPS files made from them by the build in $QUILLO_MANUAL_PICTURES (at
-- 0.65 point a pixel, about 110 pixels an inch), as wide as that or as the line
-- when that is narrower, centred above their caption. pdfroff's pass that only
-- gathers the table of contents (PHASE 1) would put them on pages of their own.
local function boxWidth(eps)
  local file = io.open(eps, "r")
  if not file then
    return nil
  end
  for line in file:lines() do
    local width = line:match("^%%%%BoundingBox: %-?%d+ %-?%d+ (%d+) %d+")
    if width then
      file:close()
      return tonumber(width)
    end
  end
  file:close()
  return nil
end

function Para(para)
  if FORMAT ~= "ms" or #para.content ~= 1 or para.content[1].t ~= "Image" then
    return nil
  end
  local image = para.content[1]
  local name = image.src:match("^pictures/([%w%-_]+)%.png$")
  local folder = os.getenv("QUILLO_MANUAL_PICTURES")
  if not name or not folder or folder == "" then
    return nil
  end
  local eps = folder .. "/" .. name .. ".eps"
  local width = math.min(boxWidth(eps) or 432, 432)
  return {
    pandoc.RawBlock("ms", ".LP\n.if !\\n[PHASE]=1 .PSPIC -C \"" .. eps .. "\" " .. width .. "p"),
    pandoc.RawBlock("ms", ".ce 1000"),
    pandoc.Plain(image.caption),
    pandoc.RawBlock("ms", ".ce 0"),
  }
end
