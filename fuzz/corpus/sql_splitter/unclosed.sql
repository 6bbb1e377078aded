GO
select 1
GO
  
/* unclosed comment ; select 2