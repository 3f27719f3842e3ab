local function add(a, b)
  local sum = a + b
  return sum
end
local up = 10
function Twice(x) return add(x, x) + up end
return Twice(21), "text", true, nil, 1.5
