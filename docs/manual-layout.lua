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
