local t = { 1, 2.5, "s", true, nil, { x = function(...) return ... end } }
for i, v in ipairs(t) do t[i] = tostring(v) end
while #t > 0 do table.remove(t) end
repeat local x = 1 until x
