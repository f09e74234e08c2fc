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
