count = (count or 0) + 1
function Update(dt) Script.WaitFrame(1) end
function Constructor() self:SetPosition(1, 2) end
